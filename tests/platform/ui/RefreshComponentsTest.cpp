/*
 * Tests the pull-to-refresh header and the load-more footer fitted into a 320 by 600 scroll view
 * with 2000 points of content. The header and the footer each count their callbacks in the
 * fixture. Tests drive them through the simulated user's drags and through start/stop calls. They
 * then check the state, the label text, the content inset and the offset.
 */
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/PullRefreshHeader.h"
#include "platform/ui/SimulatedUser.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

class RefreshComponentsTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        scroll->setContentSize({320, 2000});
        scroll->setRefreshHeaderSlot(header);
        // Fitting the footer into its slot already reserves its height as bottom inset, as the
        // first load-more test expects.
        scroll->setLoadMoreFooterSlot(footer);
    }

    std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 600));
    int refreshes = 0;
    int loads = 0;
    std::shared_ptr<PullRefreshHeader> header = PullRefreshHeader::create([this] { ++refreshes; });
    std::shared_ptr<LoadMoreFooter> footer = LoadMoreFooter::create([this] { ++loads; });
    SimulatedUser user;
};

TEST_F(RefreshComponentsTest, PullingPastTheHeaderRefreshesAndKeepsTheHeaderInViewUntilStopped)
{
    // A 30-point pull is short of the header's height, so the header stays idle and nothing
    // refreshes.
    user.pullDown(scroll.get(), 30);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(header->stateLabel().text(), "下拉刷新");

    user.pullDown(scroll.get(), 80);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(header->stateLabel().text(), "正在刷新...");
    // While refreshing, the top inset grows by the header's height, so the header stays in view
    // above the content, ending at y 0.
    EXPECT_EQ(scroll->contentInset().top, PullRefreshHeader::kHeight);
    EXPECT_EQ(scroll->contentOffset().y, -PullRefreshHeader::kHeight);
    EXPECT_EQ(header->frame().maxY(), 0);

    user.pullDown(scroll.get(), 80);  // already refreshing: no second load
    EXPECT_EQ(refreshes, 1);

    header->stopRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    // The expected time string depends on the manual clock set by ManualClockTest.
    EXPECT_EQ(header->lastUpdatedLabel().text(), "最后更新：今天 09:00");
}

TEST_F(RefreshComponentsTest, StartingFromCodeScrollsToTheTopAndAnInsetChangedMeanwhileIsKept)
{
    scroll->setContentOffset({0, 500});
    header->startRefreshing();
    // A second start while already refreshing does not call back again.
    header->startRefreshing();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(scroll->contentOffset().y, -PullRefreshHeader::kHeight);

    UIEdgeInsets changed = scroll->contentInset();
    changed.top = -30;
    // The inset is changed during the refresh, so stopRefreshing has to keep that change, not
    // restore the value saved at the start.
    scroll->setContentInset(changed);
    header->stopRefreshing();
    EXPECT_EQ(scroll->contentInset().top, -30);
}

TEST_F(RefreshComponentsTest, ReachingTheEndLoadsMoreOnceUntilStopped)
{
    EXPECT_EQ(scroll->contentInset().bottom, LoadMoreFooter::kHeight);
    // At offset 900 the view shows down to 1500 of 2000 points, short of the end, so nothing
    // loads.
    user.scroll(scroll.get(), {0, 900});
    EXPECT_EQ(loads, 0);

    user.scrollToEnd(scroll.get());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->stateLabel().text(), "正在加载更多...");
    // The whole footer is in view at the end.
    EXPECT_EQ(scroll->contentOffset().y + 600, footer->frame().maxY());
    user.scrollToEnd(scroll.get(), 20);
    // Another drag to the end while loading does not ask again.
    EXPECT_EQ(loads, 1);

    footer->stopRefreshing();
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    user.scrollToEnd(scroll.get());
    EXPECT_EQ(loads, 2);
}

TEST_F(RefreshComponentsTest, NoMoreDataShowsItsTitleAndAsksNothingUntilCleared)
{
    footer->setStateTitle("没有了~", RefreshState::NoMoreData);
    footer->startRefreshing();
    // The footer stops into the no-more-data state instead of idle, and shows that state's custom
    // title.
    footer->stopWithNoMoreData();
    EXPECT_EQ(footer->stateLabel().text(), "没有了~");
    footer->stopRefreshing();
    // A plain stop does not leave the no-more-data state.
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);

    loads = 0;
    user.scrollToEnd(scroll.get());
    EXPECT_EQ(loads, 0);

    footer->clearNoMoreData();
    EXPECT_EQ(footer->stateLabel().text(), "上拉加载更多");
    // The view first scrolls away from the end, so the next scroll to the end is a new arrival.
    user.scroll(scroll.get(), {0, 0});
    user.scrollToEnd(scroll.get());
    EXPECT_EQ(loads, 1);
}

TEST_F(RefreshComponentsTest, OverShortContentOnlyADragUpwardsLoadsMore)
{
    scroll->setContentSize({320, 100});
    scroll->setAlwaysBounceVertical(true);
    // With only 100 points of content, a pull down refreshes through the header but does not count
    // as reaching the end.
    user.pullDown(scroll.get(), 80);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(refreshes, 1);
    header->stopRefreshing();

    // An upward drag over content shorter than the view loads more.
    user.scroll(scroll.get(), {0, 40});
    EXPECT_EQ(loads, 1);

    // With no content at all, even an upward drag asks for nothing.
    scroll->setContentSize({320, 0});
    footer->stopRefreshing();
    user.scroll(scroll.get(), {0, 40});
    EXPECT_EQ(loads, 1);
}

TEST_F(RefreshComponentsTest, TheFooterGivesItsInsetBackWhenTakenOut)
{
    // Removing the footer takes its bottom inset away again.
    scroll->setLoadMoreFooterSlot(nullptr);
    EXPECT_EQ(scroll->contentInset().bottom, 0);
}

} // namespace
