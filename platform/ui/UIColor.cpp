/*
 * Formats a colour as hex text, with each component clamped to 0..1 and rounded to a byte. For
 * example, 0.5 gives 128, so white at alpha 0.5 prints "#ffffff80".
 */
#include "platform/ui/UIColor.h"

#include <cmath>
#include <cstdio>

static int byte(double component)
{
    if (component <= 0)
        return 0;
    if (component >= 1)
        return 255;
    return int(std::lround(component * 255));
}

std::string UIColor::description() const
{
    char text[16];
    if (byte(alpha) == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(red), byte(green), byte(blue));
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(red), byte(green), byte(blue), byte(alpha));
    return text;
}
