/*
 * withTitle builds the placeholder screen and sets its title. viewDidLoad paints its view white.
 */
#include "app/TabPlaceholderViewController.h"

std::shared_ptr<TabPlaceholderViewController> TabPlaceholderViewController::withTitle(const std::string& title)
{
    auto screen = std::make_shared<TabPlaceholderViewController>();
    screen->setTitle(title);
    return screen;
}

void TabPlaceholderViewController::viewDidLoad()
{
    view()->setBackgroundColor(UIColor::whiteColor());
}
