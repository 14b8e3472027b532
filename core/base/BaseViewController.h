#pragma once

// A plain screen to derive from: its content starts below the bars, never under them. The headless
// toolkit always lays a screen's view out below its bars, so there is no layout setting to turn off.
// Created with std::make_shared; main thread only.

#include "platform/ui/UIViewController.h"

class BaseViewController : public UIViewController {
public:
    BaseViewController() = default;
};
