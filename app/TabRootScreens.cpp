#include "app/TabRootScreens.h"

std::shared_ptr<UIViewController> makeHomeTabScreen()
{
    return TabPlaceholderViewController::withTitle("首页");
}

std::shared_ptr<UIViewController> makeBookTabScreen()
{
    return TabPlaceholderViewController::withTitle("预订");
}

std::shared_ptr<MyTabScreen> makeMyTabScreen()
{
    return TabPlaceholderViewController::withTitle("我的");
}
