#pragma once

// Red points on the items of a tab bar: a 10 x 10 red dot with round corners, a subview of the bar
// itself, tagged 888 + the item's index. A point is made on first use, placed once at that moment
// (over the upper right of its item: 60 % into the item's share of the bar's width, 10 % down its
// height) and afterwards only shown and hidden.
//
// Plain functions on a bar the caller holds; the points belong to the bar. Main thread only.

#include "platform/ui/UITabBar.h"

class TabBarPointBadge {
public:
    static constexpr long baseTag = 888;

    // Shows the item's point, making it when there is none. A bar without items gets no point.
    static void showPointBadgeOnItemIndex(UITabBar& tabBar, long index);
    // Hides the item's point when there is one.
    static void hidePointBadgeOnItemIndex(UITabBar& tabBar, long index);
    // The first direct subview of the bar tagged 888 + index, or null.
    static UIView* getPointBadgeViewOnItemIndex(const UITabBar& tabBar, long index);

    TabBarPointBadge() = delete;
};
