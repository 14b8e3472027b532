/*
 * Keeps the drop's geometry: stretch moves the end point straight down from the start, and the end
 * radius shrinks with that distance.
 */
#include "platform/ui/SlimeShape.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// How far the drop stretches before its end has thinned to the smallest radius.
constexpr double kFullStretch = 80;

} // namespace

// The radius is half the frame's shorter side: a 32 by 32 frame gives a radius of 16 and a start
// point of (16, 16).
SlimeShape::SlimeShape(CGRect frame)
    : UIView(frame)
    , radius_(std::min(frame.size.width, frame.size.height) / 2)
    , startPoint_{frame.size.width / 2, radius_}
    , endPoint_(startPoint_)
{
}

void SlimeShape::stretch(double distance)
{
    endPoint_ = {startPoint_.x, startPoint_.y + std::max(0.0, distance)};
}

double SlimeShape::endRadius() const
{
    // A stretch of 40 gives a share of 0.5 and an end radius of 16 × 0.625 = 10. From 80 on, it
    // stays at 4.
    double share = std::min(1.0, stretchDistance() / kFullStretch);
    return radius_ * (1 - 0.75 * share);
}

void SlimeShape::descriptionExtras(std::vector<std::string>& extras) const
{
    if (stretchDistance() > 0)
        extras.push_back("stretched " + std::to_string(std::lround(stretchDistance())));
}
