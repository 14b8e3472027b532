#pragma once

// The colours of the booking tab, as 0-255 components with alpha 1.

#include "platform/ui/UIColor.h"

namespace BookColors {

inline UIColor rgb(int red, int green, int blue)
{
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}

inline UIColor textGrey() { return rgb(58, 59, 61); }
inline UIColor accentBlue() { return rgb(51, 169, 225); }
inline UIColor panelGrey() { return rgb(238, 238, 238); }
inline UIColor priceOrange() { return rgb(252, 118, 19); }
inline UIColor lightGrey() { return rgb(170, 170, 170); }

} // namespace BookColors
