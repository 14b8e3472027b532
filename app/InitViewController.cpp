/*
 * Hides the navigation bar and its left button as the start screen is constructed.
 */
#include "app/InitViewController.h"

InitViewController::InitViewController()
{
    setIsHideNavigationBar(true);
    setIsHideNavigationLeftButton(true);
}
