#pragma once

// What the home page's cells and headers share: their two colours, the placeholder of every remote
// picture and the screen height H from which their heights are computed.

#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <memory>

class HomePageStyle {
public:
    static UIColor darkTextColor() { return UIColor::colorWithRed(58 / 255.0, 59 / 255.0, 61 / 255.0, 1); }
    static UIColor lightGreyColor() { return UIColor::colorWithRed(238 / 255.0, 238 / 255.0, 238 / 255.0, 1); }
    static std::shared_ptr<UIImage> placeholderImage() { return UIImage::imageNamed("placeholder.jpg"); }
    // The main screen's height in points.
    static double screenHeight() { return UIScreen::mainScreen().bounds().height(); }
};
