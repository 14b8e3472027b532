/*
 * Checks a pull-to-refresh control that sits above a scroll view's content. The fixture wires one
 * RefreshCounter as both the control's refresh delegate and the scroll view's delegate, so every
 * scroll and drag end the scroll view reports is passed on to trackScroll and trackDragEnd. Tests
 * pull through SimulatedUser or drag the scroll view directly. They then read the refresh count,
 * the loading state, the shape's stretch and the content inset the control sets.
 */
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/SlimeRefreshView.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts onRefresh calls; with finishAtOnce set it ends the refresh inside the callback, so a test
// sees the state after an immediate finish.
class RefreshCounter : public SlimeRefreshDelegate, public UIScrollViewDelegate {
public:
    void onRefresh(SlimeRefreshView* view) override
    {
        ++refreshes;
        if (finishAtOnce)
            view->finish();
    }
    // Both forwards dereference slime, so it must be set before the scroll view starts reporting
    // to this delegate.
    void scrollViewDidScroll(UIScrollView* scrollView) override { slime->trackScroll(scrollView); }
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool) override { slime->trackDragEnd(scrollView); }

    std::shared_ptr<SlimeRefreshView> slime;
    int refreshes = 0;
    bool finishAtOnce = false;
};

class SlimeRefreshViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scrollView->setContentSize({320, 1000});
        scrollView->setAlwaysBounceVertical(true);
        // The counter gets the control before the scroll view's delegate is set below, so no
        // scroll arrives while slime is still empty.
        counter->slime = slime;
        slime->setDelegate(counter);
        slime->placeIn(*scrollView);
        scrollView->setDelegate(counter);
    }

    std::shared_ptr<UIScrollView> scrollView = std::make_shared<UIScrollView>(CGRect{0, 0, 320, 480});
    std::shared_ptr<SlimeRefreshView> slime = std::make_shared<SlimeRefreshView>(320);
    std::shared_ptr<RefreshCounter> counter = std::make_shared<RefreshCounter>();
    SimulatedUser user;
};

TEST_F(SlimeRefreshViewTest, APullPastTheThresholdRefreshesOnceAndAShortOneNever)
{
    // At rest the control lies a full defaultHeight above the content's top, out of view.
    EXPECT_EQ(slime->frame().origin.y, -SlimeRefreshView::defaultHeight) << "above the content";
    // A 40-point pull stays short of the threshold: no refresh, and letting go returns the shape
    // to rest.
    user.pullDown(scrollView.get(), 40);
    EXPECT_EQ(counter->refreshes, 0);
    EXPECT_FALSE(slime->isLoading());
    EXPECT_EQ(slime->slime().stretchDistance(), 0) << "back at rest once let go";

    // A 120-point pull passes the threshold, still counts one refresh, and grows the top inset by
    // defaultHeight while loading.
    user.pullDown(scrollView.get(), 120);
    EXPECT_EQ(counter->refreshes, 1) << "one refresh however far the pull goes on";
    EXPECT_TRUE(slime->isLoading());
    EXPECT_EQ(scrollView->contentInset().top, SlimeRefreshView::defaultHeight) << "room for the loading drop";

    // finish takes the added inset back off, here to zero.
    slime->finish();
    EXPECT_FALSE(slime->isLoading());
    EXPECT_EQ(scrollView->contentInset().top, 0);
}

TEST_F(SlimeRefreshViewTest, HiddenOnTheWayBackUntilTheContentIsAtItsTop)
{
    // With a top inset of 10, pulls count from -10: a drag to -30 is a pull of 20 and one to -60 a
    // pull of 50, of which only the part beyond defaultHeight stretches the shape.
    slime->setHidesOnReturn(true);
    slime->setTopInset(10);
    counter->finishAtOnce = true;
    scrollView->beginDragging();
    scrollView->dragTo({0, -30});
    EXPECT_EQ(slime->slime().stretchDistance(), 0) << "a pull of 20 only uncovers the control";
    scrollView->dragTo({0, -60});
    EXPECT_EQ(slime->slime().stretchDistance(), 50 - SlimeRefreshView::defaultHeight);
    // At -80 the refresh fires and is finished at once, so the shape hides for the way back and
    // stays unstretched at -75.
    scrollView->dragTo({0, -80});
    EXPECT_EQ(counter->refreshes, 1);
    EXPECT_TRUE(slime->slime().isHidden());
    scrollView->dragTo({0, -75});
    EXPECT_EQ(slime->slime().stretchDistance(), 0);
    // With no loading room added, ending the drag leaves only the control's own inset of 10.
    scrollView->endDragging();
    EXPECT_EQ(scrollView->contentInset().top, 10) << "finished at once: the own inset stays";
    // The shape shows again only once the content is at its top, and no second refresh fires.
    scrollView->setContentOffset({0, 0});
    EXPECT_FALSE(slime->slime().isHidden());
    EXPECT_EQ(counter->refreshes, 1);
}

} // namespace
