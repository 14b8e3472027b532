#pragma once

// The screens at the root of the three tabs, made in one place so that each tab's screen is named
// once.

#include "web/MyViewController.h"

#include <memory>

class UIViewController;

// The user-centre page of the tab "我的": the tab shell asks it to reloadPage whenever its tab is
// selected.
using MyTabScreen = MyViewController;

std::shared_ptr<UIViewController> makeHomeTabScreen();  // "首页"
std::shared_ptr<UIViewController> makeBookTabScreen();  // "预订"
std::shared_ptr<MyTabScreen> makeMyTabScreen();         // "我的"
