/*
 * Makes the root screen of each tab: home, booking and the user tab. Each call returns a new
 * controller.
 */
#include "app/TabRootScreens.h"

#include "app/BookViewController.h"
#include "app/HomePageViewController.h"

std::shared_ptr<UIViewController> makeHomeTabScreen()
{
    return std::make_shared<HomePageViewController>();
}

std::shared_ptr<UIViewController> makeBookTabScreen()
{
    return std::make_shared<BookViewController>();
}

std::shared_ptr<MyTabScreen> makeMyTabScreen()
{
    return std::make_shared<MyViewController>();
}
