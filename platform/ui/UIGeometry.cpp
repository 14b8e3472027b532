/*
 * Implements rectangle intersection and the text forms of points, rectangles and index paths.
 * Numbers are printed with %g, so 15.0 appears as "15".
 */
#include "platform/ui/UIGeometry.h"

#include <algorithm>
#include <cstdio>

bool CGRect::intersects(const CGRect& other) const
{
    return !intersection(other).isEmpty();
}

CGRect CGRect::intersection(const CGRect& other) const
{
    double left = std::max(minX(), other.minX());
    double top = std::max(minY(), other.minY());
    double right = std::min(maxX(), other.maxX());
    double bottom = std::min(maxY(), other.maxY());
    // Rectangles that only touch give the zero rectangle. For example, {0,0,10,10} and {10,0,5,5}
    // meet at x 10, so right equals left.
    if (right <= left || bottom <= top)
        return CGRectZero;
    return CGRectMake(left, top, right - left, bottom - top);
}

static std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string NSStringFromCGPoint(const CGPoint& point)
{
    return "{" + number(point.x) + ", " + number(point.y) + "}";
}

std::string NSStringFromCGRect(const CGRect& rect)
{
    return "{{" + number(rect.origin.x) + ", " + number(rect.origin.y) + "}, {" + number(rect.size.width) + ", " +
           number(rect.size.height) + "}}";
}

CGRect CGRectFromString(const std::string& text)
{
    double x = 0, y = 0, width = 0, height = 0;
    // All four numbers must read, or the result is the zero rectangle. Spaces around braces and
    // commas are optional, so "{{1,2},{3,4}}" reads as well.
    if (std::sscanf(text.c_str(), " {{ %lf , %lf } , { %lf , %lf }}", &x, &y, &width, &height) != 4)
        return CGRectZero;
    return CGRectMake(x, y, width, height);
}

std::string NSIndexPath::description() const
{
    return std::to_string(section) + "." + std::to_string(row);
}
