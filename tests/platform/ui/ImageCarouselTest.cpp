/*
 * Tests the carousel of named local pictures against a manual clock: automatic paging on a timer,
 * wrapping through copies of the end pages, drags settling on a page, taps, dots layout, timer
 * cleanup when the carousel is released, and the text a table row shows. PageLog records every
 * index the carousel reports, and the tests compare that list with the indices expected. wait
 * moves the clock forward and then drains the main run loop, so timers fire only when a test calls
 * it. An interval of 0 is used wherever only the user should move the pages.
 */
#include "platform/ui/ImageCarousel.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

class PageLog : public ImageCarouselDelegate {
public:
    void onScrolled(ImageCarousel*, long index) override { scrolled.push_back(index); }
    void onItemTapped(ImageCarousel*, long index) override { tapped.push_back(index); }
    std::vector<long> scrolled;
    std::vector<long> tapped;
};

class ImageCarouselTest : public ManualClockTest {
protected:
    static constexpr double kWidth = 375;

    // Names the pages "page1.jpg", "page2.jpg" and so on, with 1-based names for 0-based indices.
    std::shared_ptr<ImageCarousel> make(long pages, bool wraps, double interval)
    {
        std::vector<std::string> names;
        for (long i = 1; i <= pages; ++i)
            names.push_back("page" + std::to_string(i) + ".jpg");
        auto carousel = ImageCarousel::withLocalImages(CGRectMake(0, 0, kWidth, 667), names);
        carousel->setWrapsAround(wraps);
        carousel->setScrollInterval(interval);
        carousel->setDelegate(log);
        return carousel;
    }

    // Advancing alone fires nothing. Running the main loop until it is idle runs any timer that
    // has come due.
    void wait(double seconds)
    {
        Clock::advance(seconds);
        RunLoop::main().runUntilIdle();
    }

    static void drag(ImageCarousel& carousel, double toX) { SimulatedUser().scroll(&carousel.scrollView(), {toX, 0}); }

    static double offset(ImageCarousel& carousel) { return carousel.scrollView().contentOffset().x; }

    std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
};

TEST_F(ImageCarouselTest, PagesOnTheClockAndRestsOnTheLastPageWithoutWrapping)
{
    auto carousel = make(3, false, 4.0);
    EXPECT_EQ(carousel->scrollView().contentSize().width, 3 * kWidth);

    // 3.9 s is short of the 4 s interval, and the extra 0.1 s reaches it exactly.
    wait(3.9);
    EXPECT_TRUE(log->scrolled.empty());
    wait(0.1);
    EXPECT_EQ(log->scrolled, (std::vector<long>{1}));
    EXPECT_EQ(offset(*carousel), kWidth);
    wait(4);
    wait(4);
    wait(4);
    // After page 2, the three later intervals add nothing, because without wrapping the carousel
    // stays on the last page.
    EXPECT_EQ(log->scrolled, (std::vector<long>{1, 2}));
    EXPECT_EQ(carousel->currentIndex(), 2);
    EXPECT_EQ(offset(*carousel), 2 * kWidth);
    EXPECT_EQ(carousel->pageControl().currentPage(), 2);
}

TEST_F(ImageCarouselTest, WrapsFromTheLastPageToTheFirstThroughItsCopy)
{
    auto carousel = make(3, true, 2.0);
    // A copy of the last page leads and one of the first page trails.
    ASSERT_EQ(carousel->scrollView().contentSize().width, 5 * kWidth);
    // Page 0 sits behind the leading copy, so it starts one width in.
    EXPECT_EQ(offset(*carousel), kWidth);
    EXPECT_EQ(carousel->pageView(0)->image()->name(), "page1.jpg");
    EXPECT_EQ(carousel->pageView(0)->frame().origin.x, kWidth);

    for (int i = 0; i < 4; ++i)
        wait(2);
    // The third tick goes from the last page through the trailing copy back to 0, and the fourth
    // reaches 1 at offset 2 × 375.
    EXPECT_EQ(log->scrolled, (std::vector<long>{1, 2, 0, 1}));
    EXPECT_EQ(offset(*carousel), 2 * kWidth);
}

TEST_F(ImageCarouselTest, UserDragsSettleOnTheNearestPage)
{
    struct Case {
        bool wraps;
        long startIndex;
        double dragToX;
        long index;
        double settledX;
    };
    // Half a page is 187.5, so 200 moves on and 150 does not. When wrapping, page i lies at (i+1)
    // × 375, offset 100 falls on the leading copy, and 4 × 375 falls on the trailing one.
    const Case cases[] = {
        {false, 0, 200, 1, kWidth},          // past half a page: the next page
        {false, 1, kWidth + 150, 1, kWidth}, // less than half: back where it was
        {false, 0, -100, 0, 0},              // before the first page: stays
        {true, 0, 100, 2, 3 * kWidth},       // onto the leading copy: the last page
        {true, 2, 4 * kWidth, 0, kWidth},    // onto the trailing copy: the first page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wraps " << c.wraps << " from " << c.startIndex << " to " << c.dragToX);
        auto carousel = make(3, c.wraps, 0);
        carousel->scrollToIndex(c.startIndex, false);
        log->scrolled.clear();
        drag(*carousel, c.dragToX);
        EXPECT_EQ(carousel->currentIndex(), c.index);
        EXPECT_EQ(offset(*carousel), c.settledX);
        std::vector<long> expected;
        // Only a change of page is reported, so a drag that settles back where it started logs
        // nothing.
        if (c.index != c.startIndex)
            expected.push_back(c.index);
        EXPECT_EQ(log->scrolled, expected);
    }
}

TEST_F(ImageCarouselTest, AUserDragStartsTheIntervalAgain)
{
    auto carousel = make(3, false, 4.0);
    wait(3);
    // The drag at 3 s restarts the 4 s interval, so the next automatic page comes at 7 s and not
    // at 4 s.
    drag(*carousel, kWidth);
    EXPECT_EQ(log->scrolled, (std::vector<long>{1}));
    wait(1);
    EXPECT_EQ(log->scrolled, (std::vector<long>{1}));
    wait(3);
    EXPECT_EQ(log->scrolled, (std::vector<long>{1, 2}));
}

TEST_F(ImageCarouselTest, TapsReportThePageShown)
{
    UIApplication::sharedApplication().reset();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, kWidth, 667));
    // The carousel needs a visible key window for the simulated tap to reach it. The reset at the
    // end keeps this window out of later tests.
    window->makeKeyAndVisible();
    auto carousel = make(3, true, 0);
    window->addSubview(carousel);
    carousel->scrollToIndex(2, false);

    ASSERT_TRUE(SimulatedUser().tap(carousel.get()));
    EXPECT_EQ(log->tapped, (std::vector<long>{2}));
    UIApplication::sharedApplication().reset();
}

TEST_F(ImageCarouselTest, ASinglePageNeitherPagesNorShowsDots)
{
    // Even with wrapping on, one page gets no copies, no dots and no timer paging.
    auto carousel = make(1, true, 1.0);
    EXPECT_EQ(carousel->scrollView().contentSize().width, kWidth);
    EXPECT_FALSE(carousel->pageControl().showsDots());
    wait(5);
    EXPECT_TRUE(log->scrolled.empty());
    EXPECT_EQ(offset(*carousel), 0);
}

TEST_F(ImageCarouselTest, DotsFollowTheBottomOffsetAndTheSize)
{
    auto carousel = make(3, true, 0);
    carousel->setDotsBottomOffset(4);
    CGRect dots = carousel->pageControl().frame();
    EXPECT_EQ(dots.maxY(), 667 - 4);
    EXPECT_DOUBLE_EQ(dots.midX(), kWidth / 2);

    carousel->scrollToIndex(1, false);
    // Changing the frame lays out the pages again at the new width and keeps the current page:
    // index 1 is at (1+1) × 320, and the dots stay 4 points above the new bottom.
    carousel->setFrame(CGRectMake(0, 0, 320, 200));
    EXPECT_EQ(carousel->scrollView().contentSize().width, 5 * 320);
    EXPECT_EQ(offset(*carousel), 2 * 320);
    EXPECT_EQ(carousel->pageControl().frame().maxY(), 200 - 4);
    EXPECT_EQ(carousel->pageControl().currentPage(), 1);
}

TEST_F(ImageCarouselTest, ACarouselNobodyKeepsStopsPaging)
{
    auto carousel = make(3, true, 1.0);
    // Drops the only reference. The waits that follow show that no pending timer keeps paging it
    // or keeps it alive.
    carousel.reset();
    wait(3);
    EXPECT_TRUE(log->scrolled.empty());
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 0u);
}

} // namespace

// A row of only pictures prints the page in view and the dots, not an empty line; a row with texts
// prints its texts.
TEST_F(ImageCarouselTest, ARowWithoutTextsShowsThePageInViewAndTheDots)
{
    auto cell = std::make_shared<UITableViewCell>();
    cell->setFrame(CGRectMake(0, 0, kWidth, 200));
    cell->contentView()->setFrame(cell->bounds());
    auto carousel = make(3, false, 10);
    carousel->setFrame(CGRectMake(0, 0, kWidth, 200));
    cell->contentView()->addSubview(carousel);
    carousel->scrollToIndex(1, false);
    cell->layoutIfNeeded();
    // The row has no texts, so it shows the page in view (index 1, page2.jpg, with no picture
    // found) and the dots, with the middle one filled.
    EXPECT_EQ(cell->seenText(), "row: [page2.jpg (missing)] | ○●○");

    cell->textLabel()->setText("标题");
    EXPECT_EQ(cell->seenText(), "row: 标题");
}
