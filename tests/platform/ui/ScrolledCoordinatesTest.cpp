#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

// A view whose bounds are scrolled shows its content shifted by the bounds origin; points taken
// from the window into it (where touches land) must count that shift once.
TEST(ScrolledCoordinatesTest, PointsFromTheWindowCountTheScrollOnce)
{
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto scrolled = std::make_shared<UIView>(CGRectMake(0, 50, 375, 400));
    auto row = std::make_shared<UIView>(CGRectMake(0, 300, 375, 44));
    root->addSubview(scrolled);
    scrolled->addSubview(row);
    scrolled->setBounds(CGRectMake(0, 100, 375, 400));

    EXPECT_EQ(row->convertPointToView({5, 10}, nullptr), (CGPoint{5, 260}));
    EXPECT_EQ(scrolled->convertPointFromView({5, 260}, nullptr), (CGPoint{5, 310}));
    EXPECT_EQ(row->convertPointFromView({5, 260}, nullptr), (CGPoint{5, 10}));
    EXPECT_EQ(row->convertPointFromView({5, 10}, row.get()), (CGPoint{5, 10}));
    EXPECT_EQ(root->convertPointFromView({5, 10}, row.get()), (CGPoint{5, 260}));
}
