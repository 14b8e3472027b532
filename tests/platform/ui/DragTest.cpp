#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records every offset the scroll view reports while it is dragged.
struct OffsetLog : UIScrollViewDelegate {
    std::vector<CGPoint> offsets;
    void scrollViewDidScroll(UIScrollView* scrollView) override
    {
        if (scrollView->isDragging())
            offsets.push_back(scrollView->contentOffset());
    }
};

class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll->setContentSize({1000, 2000});
        scroll->setDelegate(log);
    }

    std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 600));
    std::shared_ptr<OffsetLog> log = std::make_shared<OffsetLog>();
    SimulatedUser user;
};

TEST_F(DragTest, ADragPassesThroughEveryWholePointOnItsWay)
{
    scroll->setContentOffset({0, 0.5});
    user.scroll(scroll.get(), {10, 30.25});
    ASSERT_EQ(log->offsets.size(), 31u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(log->offsets[i].y, double(i + 1));
        EXPECT_NEAR(log->offsets[i].x, 10 * (i + 0.5) / 29.75, 1e-9) << "across in proportion";
    }
    EXPECT_EQ(log->offsets.back().y, 30.25);
    EXPECT_EQ(scroll->contentOffset().y, 30.25);

    // Back up past the top: every point down to the pull's end, which a bouncing view follows.
    log->offsets.clear();
    scroll->setAlwaysBounceVertical(true);
    user.pullDown(scroll.get(), 20);
    ASSERT_EQ(log->offsets.size(), 51u);
    EXPECT_EQ(log->offsets.front().y, 30);
    EXPECT_EQ(log->offsets.back().y, -20);
    EXPECT_EQ(scroll->contentOffset().y, 0) << "let go, it settles back at the top";
}

TEST_F(DragTest, ContentThatDoesNotBounceStaysAtItsEdgeWhileTheFingerGoesOn)
{
    scroll->setBounces(false);
    user.scrollToEnd(scroll.get(), 500);
    EXPECT_EQ(scroll->contentOffset().y, 1400);
    // The finger's way is 1900 points: every point of its first and last screen (600 points), a
    // screen at a time between them.
    std::vector<double> expected;
    for (int y = 1; y <= 600; ++y)
        expected.push_back(y);
    for (int y = 1200; y <= 1400; ++y)
        expected.push_back(y);
    std::vector<double> seen;
    for (CGPoint offset : log->offsets)
        seen.push_back(offset.y);
    EXPECT_EQ(seen, expected) << "nothing more is reported while held at the end";
    EXPECT_FALSE(scroll->isDragging());
}

// A list of a hundred thousand rows: the drag reaches its end and comes back, a screen at a time
// away from the ends, instead of point by point (which would also stop short of the end).
TEST_F(DragTest, ALongDragMovesAScreenAtATimeAwayFromItsEnds)
{
    scroll->setContentSize({320, 10'000'000});
    user.scrollToEnd(scroll.get());
    EXPECT_EQ(scroll->contentOffset().y, 10'000'000 - 600);
    EXPECT_LT(log->offsets.size(), 3 * 600 + 10'000'000 / 600);
    for (size_t i = 1; i < log->offsets.size(); ++i)
        ASSERT_LE(log->offsets[i].y - log->offsets[i - 1].y, 600) << "no screen of the list is jumped over";

    log->offsets.clear();
    scroll->setAlwaysBounceVertical(true);
    user.pullDown(scroll.get(), 60);
    EXPECT_EQ(log->offsets.back().y, -60);
    EXPECT_EQ(log->offsets[log->offsets.size() - 61].y, -0.0) << "every point near the top";
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

} // namespace
