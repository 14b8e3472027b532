#include "app/shell/TabBarPointBadge.h"

#include <cmath>

namespace {

constexpr double kPointSize = 10;

// The point's origin. Worked in single precision on purpose: the share of the bar is rounded to a
// float before it is multiplied, so that 375 points x 0.2 comes out at 75, not just above it.
CGPoint pointOrigin(const UITabBar& tabBar, long index)
{
    CGSize size = tabBar.frame().size;
    float share = static_cast<float>((index + 0.6) / static_cast<double>(tabBar.items().size()));
    float x = std::ceil(static_cast<float>(size.width) * share);
    float y = std::ceil(static_cast<float>(size.height * 0.1));
    return {x, y};
}

} // namespace

void TabBarPointBadge::showPointBadgeOnItemIndex(UITabBar& tabBar, long index)
{
    if (UIView* point = getPointBadgeViewOnItemIndex(tabBar, index)) {
        point->setHidden(false);
        return;
    }
    if (tabBar.items().empty())
        return;
    CGPoint origin = pointOrigin(tabBar, index);
    auto point = std::make_shared<UIView>(CGRectMake(origin.x, origin.y, kPointSize, kPointSize));
    point->setTag(baseTag + index);
    point->layer().setCornerRadius(kPointSize / 2);
    point->setBackgroundColor(UIColor::redColor());
    tabBar.addSubview(point);
}

void TabBarPointBadge::hidePointBadgeOnItemIndex(UITabBar& tabBar, long index)
{
    if (UIView* point = getPointBadgeViewOnItemIndex(tabBar, index))
        point->setHidden(true);
}

UIView* TabBarPointBadge::getPointBadgeViewOnItemIndex(const UITabBar& tabBar, long index)
{
    for (const auto& view : tabBar.subviews()) {
        if (view->tag() == baseTag + index)
            return view.get();
    }
    return nullptr;
}
