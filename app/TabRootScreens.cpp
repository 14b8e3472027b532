#include "app/TabRootScreens.h"

#include "app/HomePageViewController.h"

std::shared_ptr<UIViewController> makeHomeTabScreen()
{
    return std::make_shared<HomePageViewController>();
}

std::shared_ptr<UIViewController> makeBookTabScreen()
{
    return TabPlaceholderViewController::withTitle("预订");
}

std::shared_ptr<MyTabScreen> makeMyTabScreen()
{
    return TabPlaceholderViewController::withTitle("我的");
}
