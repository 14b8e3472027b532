/*
 * Each call makes a new root screen for one tab: the home page, the booking screen or the
 * user-centre page.
 */
#include "app/shell/TabRootScreens.h"

#include "app/booking/BookViewController.h"
#include "app/home/HomePageViewController.h"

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
