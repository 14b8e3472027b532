/*
 * Tests the start screen without the app delegate. A WindowKeeper delegate holds a window whose
 * root navigation controller wraps a fresh InitViewController, and a local server behind
 * TravelService answers the online check. The stored welcome version decides between the welcome
 * carousel and the launch image, and the stored check day decides whether a request is made. The
 * check's answer, counted through the checkOnlineCb notification, stores the day, may present a
 * version offer sheet, and with the launch image hands over to the tab shell. The manual clock
 * drives the carousel's paging and sets the day each start falls on.
 */
#include "app/startup/InitViewController.h"

#include "app/shell/RootTabBarViewController.h"
#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "service/TravelService.h"
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Seconds in a day; startOnDay moves the manual clock by whole days with it.
constexpr double kDay = 86400;

// Minimal delegate, so the shared application has a window to report; start() replaces window_ on
// each start and TearDown drops it.
class WindowKeeper : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    std::shared_ptr<UIWindow> window_;
};

using Offer = TravelCatalogue::VersionOffer;

// Builds a version offer with the given type and interval and leaves the other fields at their
// defaults; the default version is the one the sheet tests expect in the title.
Offer offer(int type, int interval, std::string versionNum = "10400")
{
    Offer made;
    made.type = type;
    made.interval = interval;
    made.versionNum = std::move(versionNum);
    return made;
}

// The check goes over HTTP (the worker thread), hence "Thread" in the name.
class InitViewControllerThreadTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        UIApplication::sharedApplication().reset();
        // The screen bounds are set before any start, so every frame checked below is laid out
        // against 375x667.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        UIApplication::sharedApplication().setDelegate(app);
    }

    void TearDown() override
    {
        // The counter is registered under answerCounter's address, and its lambda captures this,
        // so it must be removed before the fixture goes away.
        NotificationCenter::defaultCenter().removeObserver(answerCounter.get());
        app->window_.reset();
        UIApplication::sharedApplication().reset();
        ManualClockTest::TearDown();
    }

    // A start of the app, as the launch makes it: a window whose root is a navigation controller
    // around a new start screen. The test keeps the screen only weakly.
    std::weak_ptr<InitViewController> start()
    {
        auto screen = std::make_shared<InitViewController>();
        // Each start gets a new window, which releases the previous window together with its start
        // screen unless a test still holds it.
        app->window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        app->window_->setRootViewController(std::make_shared<UINavigationController>(screen));
        app->window_->makeKeyAndVisible();
        // Counted after the screen has handled the answer: observers are told in the order they came.
        NotificationCenter::defaultCenter().removeObserver(answerCounter.get());
        NotificationCenter::defaultCenter().addObserver(answerCounter, "checkOnlineCb",
                                                        [this](const Notification&) { ++answers; });
        // Returned weakly, so a test can see the screen released once the tab shell replaces it,
        // as the same-day launch-image start checks with expired().
        return screen;
    }

    // A start on `day` days after the first (at `secondsIntoDay` local time) that waits for its check
    // when it makes one; returns the offer shown, if any.
    std::shared_ptr<UIAlertController> startOnDay(double day, double secondsIntoDay = 9 * 3600)
    {
        // With the default 9 hours, day 0 lands exactly on kStartTime; secondsIntoDay counts from
        // kStartTime minus 9 hours, which the tests treat as local midnight. For example,
        // startOnDay(1, 60) sets kStartTime - 32400 + 86400 + 60.
        Clock::setManual(kStartTime - 9 * 3600 + day * kDay + secondsIntoDay);
        // Taken before the start, so the wait below only counts an answer to this start.
        int answersBefore = answers;
        start();
        // The launch image gives way to the tab shell (when the check answers, or at once without a
        // check); welcome pages stay and only take the answer.
        EXPECT_TRUE(spinUntil([&] { return showsTabShell() || answers > answersBefore; }));
        // Read after the wait, so a sheet presented by the answer is already in place.
        return sheet();
    }

    size_t checks()
    {
        size_t count = 0;
        for (const auto& received : api.server().received())
            count += received.path == TravelService::checkOnlinePath;
        return count;
    }

    // The offer sheet is whatever the window's root navigation controller presents; null when
    // nothing is presented or there is no root.
    std::shared_ptr<UIAlertController> sheet() const
    {
        auto root = app->window_->rootViewController();
        return std::dynamic_pointer_cast<UIAlertController>(root ? root->presentedViewController() : nullptr);
    }

    // True only when the root navigation controller's first controller is the tab shell, that is,
    // when the start screen has been replaced.
    bool showsTabShell() const
    {
        auto* root = dynamic_cast<UINavigationController*>(app->window_->rootViewController().get());
        return root && dynamic_cast<RootTabBarViewController*>(root->viewControllers().front().get());
    }

    static Value stored(const std::string& key) { return StorageCenter::sharedInstance().getObjectForKey(key); }
    static std::string today() { return CommonFunction::getCurrentDate(); }

    static std::vector<std::string> actionTitles(const UIAlertController& alert)
    {
        std::vector<std::string> titles;
        for (const auto& action : alert.actions())
            titles.push_back(action->title());
        return titles;
    }

    TempDataFolder dataFolder;
    LocalAppApi api;
    TravelService service{api.server()};
    std::shared_ptr<WindowKeeper> app = std::make_shared<WindowKeeper>();
    // Only its address matters: it serves as the observer key, so start() can remove and re-add
    // the single answer counter.
    std::shared_ptr<int> answerCounter = std::make_shared<int>();
    // Incremented once for each checkOnlineCb notification, after the screen's own handler has
    // run.
    int answers = 0;
};

TEST_F(InitViewControllerThreadTest, FirstStartShowsTheWelcomePagesAndStoresTheirVersionAtOnce)
{
    auto screen = start().lock();
    ASSERT_TRUE(screen);
    // The welcome version is written as soon as the screen loads, before the check answers.
    EXPECT_EQ(stored("firstOpenApp"), Value("10304"));
    EXPECT_TRUE(UIApplication::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(screen->bgImageView(), nullptr);
    ASSERT_NE(screen->scrollView(), nullptr);
    EXPECT_EQ(screen->scrollView()->imageNames(),
              (std::vector<std::string>{"welcome_bg1.jpg", "welcome_bg2.jpg", "welcome_bg3.jpg"}));
    EXPECT_FALSE(screen->scrollView()->wrapsAround());
    EXPECT_EQ(screen->scrollView()->scrollInterval(), 4.0);
    EXPECT_EQ(screen->scrollView()->frame(), CGRectMake(0, 0, 375, 667));

    app->window_->layoutIfNeeded();
    // The skip button is 55x25, sitting 12 points from the right edge and 23 from the top: x = 375
    // - 12 - 55 = 308.
    EXPECT_EQ(screen->skipButton()->frame(), CGRectMake(375 - 12 - 55, 23, 55, 25));
    EXPECT_EQ(screen->skipButton()->currentTitle(), "跳过");
    EXPECT_FALSE(screen->skipButton()->isHidden());
    // The entry button's bottom lies 310/1280 of the screen height above the screen's bottom edge:
    // 667 - 161.54 ≈ 505.46. Its 40-high frame therefore starts near 465.46, centred at x = (375 -
    // 120) / 2 = 127.5.
    double entryBottom = 667 - 667.0 * 310 / 1280;
    EXPECT_EQ(screen->entryButton()->frame(), CGRectMake((375 - 120) / 2.0, entryBottom - 40, 120, 40));
    EXPECT_EQ(screen->entryButton()->currentTitle(), "立即进入");
    EXPECT_TRUE(screen->entryButton()->isHidden());
    // Carousel, then skip, then entry, front to back in that order.
    const auto& subviews = screen->view()->subviews();
    ASSERT_GE(subviews.size(), 3u);
    EXPECT_EQ(subviews[subviews.size() - 3], screen->scrollView());
    EXPECT_EQ(subviews[subviews.size() - 2], screen->skipButton());
    EXPECT_EQ(subviews.back(), screen->entryButton());

    // The check's answer stores the day but leaves the welcome pages in place.
    ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
    EXPECT_EQ(stored("lastCheckOnlineDate"), Value(today()));
    EXPECT_EQ(app->window_->rootViewController()->childViewControllers().front(), screen);
}

TEST_F(InitViewControllerThreadTest, TheButtonsFollowThePages)
{
    auto screen = start().lock();
    ASSERT_TRUE(screen);
    // Paged on the clock: the last page after two intervals.
    Clock::advance(4);
    ASSERT_TRUE(spinUntil([&] { return screen->scrollView()->currentIndex() == 1; }));
    EXPECT_FALSE(screen->skipButton()->isHidden());
    EXPECT_TRUE(screen->entryButton()->isHidden());
    Clock::advance(4);
    ASSERT_TRUE(spinUntil([&] { return screen->scrollView()->currentIndex() == 2; }));
    EXPECT_TRUE(screen->skipButton()->isHidden());
    EXPECT_FALSE(screen->entryButton()->isHidden());
    // Paged back by the user.
    SimulatedUser().scroll(&screen->scrollView()->scrollView(), {375, 0});
    EXPECT_EQ(screen->scrollView()->currentIndex(), 1);
    EXPECT_FALSE(screen->skipButton()->isHidden());
    EXPECT_TRUE(screen->entryButton()->isHidden());
    // Lets the pending check answer before teardown.
    ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
}

TEST_F(InitViewControllerThreadTest, EitherButtonHandsOverToTheTabShell)
{
    for (const char* button : {"跳过", "立即进入"}) {
        SCOPED_TRACE(button);
        // Removing the stored welcome version makes each pass show the welcome pages again.
        StorageCenter::sharedInstance().removeObjectForKey("firstOpenApp");
        auto screen = start().lock();
        ASSERT_TRUE(screen);
        if (std::string(button) == "立即进入")
            screen->scrollView()->scrollToIndex(2, false);
        app->window_->layoutIfNeeded();
        ASSERT_TRUE(SimulatedUser().tapText(button));
        EXPECT_TRUE(showsTabShell());
        EXPECT_FALSE(UIApplication::sharedApplication().isStatusBarHidden());
        auto* outer = dynamic_cast<UINavigationController*>(app->window_->rootViewController().get());
        EXPECT_TRUE(outer->isNavigationBarHidden());
        EXPECT_FALSE(screen->view()->window());
        // The count runs across both passes, with one check per start: the first pass waits for 1
        // answer, the second for 2.
        ASSERT_TRUE(spinUntil([&] { return answers == (std::string(button) == "跳过" ? 1 : 2); }));
    }
}

TEST_F(InitViewControllerThreadTest, StoredWelcomeVersionDecidesBetweenPagesAndLaunchImage)
{
    struct Case {
        Value stored;
        bool welcome;
    };
    // Welcome pages appear for no value, a non-text value, or text that does not pass as a version
    // at or above "10304". " 10304" with a leading space still selects the launch image, while
    // "10304-beta" and "-10304" do not.
    const Case cases[] = {
        {Value(), true},          {"10304", false},     {"10400", false},  {"10303", true},
        {"10304-beta", true},     {"-10304", true},     {"abc", true},     {" 10304", false},
        {Value(10304), true},     // not a text: as if nothing were stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.description());
        // Clearing the check day makes every case check, so each pass can wait for its own answer.
        StorageCenter::sharedInstance().removeObjectForKey("lastCheckOnlineDate");
        if (c.stored.isNil())
            StorageCenter::sharedInstance().removeObjectForKey("firstOpenApp");
        else
            StorageCenter::sharedInstance().setAppObject(c.stored, "firstOpenApp");
        int answersBefore = answers;
        auto screen = start().lock();
        // Welcome starts overwrite the stored version with "10304"; launch-image starts leave the
        // stored value untouched.
        if (c.welcome) {
            ASSERT_TRUE(screen);
            EXPECT_TRUE(screen->scrollView() && screen->scrollView()->superview());
            EXPECT_EQ(stored("firstOpenApp"), Value("10304"));
        } else {
            ASSERT_TRUE(screen);
            ASSERT_NE(screen->bgImageView(), nullptr);
            EXPECT_EQ(screen->bgImageView()->image()->name(), "launch.png");
            EXPECT_EQ(screen->bgImageView()->frame(), CGRectMake(0, 0, 375, 667));
            EXPECT_EQ(screen->scrollView(), nullptr);
            EXPECT_EQ(stored("firstOpenApp"), c.stored);
        }
        // The strong reference is dropped before the wait, so a launch-image screen can be
        // released when the tab shell takes its place.
        screen.reset();
        ASSERT_TRUE(spinUntil([&] { return answers > answersBefore; }));
        EXPECT_EQ(showsTabShell(), !c.welcome);
    }
}

TEST_F(InitViewControllerThreadTest, DailyCheckOncePerDayWithTheLaunchImageAndOnEveryWelcomeStart)
{
    // A stored "10304" selects the launch image.
    StorageCenter::sharedInstance().setAppObject("10304", "firstOpenApp");

    // Launch image, nothing checked yet: the check, then the tab shell when it answers.
    startOnDay(0);
    EXPECT_EQ(checks(), 1u);
    EXPECT_TRUE(showsTabShell());
    EXPECT_EQ(stored("lastCheckOnlineDate"), Value("2026-12-12"));

    // Same day, launch image: no request, the tab shell as soon as the launch is done.
    auto screen = start();
    ASSERT_TRUE(spinUntil([&] { return showsTabShell(); }));
    EXPECT_TRUE(screen.expired());
    EXPECT_EQ(checks(), 1u);

    // Same day, welcome pages: checked again.
    StorageCenter::sharedInstance().setAppObject("10200", "firstOpenApp");
    // Ten hours into day 0 is still the same local day as the first start at nine.
    startOnDay(0, 10 * 3600);
    EXPECT_EQ(checks(), 2u);
    EXPECT_FALSE(showsTabShell());

    // A minute after midnight the next day: checked again.
    startOnDay(1, 60);
    EXPECT_EQ(checks(), 3u);
    EXPECT_EQ(stored("lastCheckOnlineDate"), Value("2026-12-13"));
}

TEST_F(InitViewControllerThreadTest, AFailedCheckStillStoresTheDayAndHandsOver)
{
    StorageCenter::sharedInstance().setAppObject("10304", "firstOpenApp");
    service.catalogue().setVersionOffer(offer(2, 0));
    api.server().stop();  // nothing listens: the request fails
    startOnDay(0);
    ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
    EXPECT_TRUE(showsTabShell());
    EXPECT_EQ(stored("lastCheckOnlineDate"), Value(today()));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(stored("last_version_notice").isNil());
}

TEST_F(InitViewControllerThreadTest, TheOfferSheet)
{
    StorageCenter::sharedInstance().setAppObject("10304", "firstOpenApp");
    Offer ordinary = offer(1, 3);
    // The upgrade action must open exactly this package URL.
    ordinary.pkgUrl = "https://itunes.apple.com/cn/app/id42";
    service.catalogue().setVersionOffer(ordinary);

    auto shown = startOnDay(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(showsTabShell());  // the sheet goes over the tab shell that took the start screen's place
    EXPECT_EQ(shown->preferredStyle(), UIAlertControllerStyle::ActionSheet);
    EXPECT_EQ(shown->title(), "检测到新版本1.4.0");
    EXPECT_EQ(shown->message(), ordinary.desc);
    EXPECT_EQ(shown->messageLabel().textAlignment(), NSTextAlignment::Left);
    EXPECT_EQ(actionTitles(*shown), (std::vector<std::string>{"现在去升级", "稍后提醒我"}));
    EXPECT_EQ(shown->actions()[0]->titleTextColor(), UIColor::orangeColor());
    EXPECT_EQ(shown->actions()[0]->style(), UIAlertActionStyle::Default);
    EXPECT_EQ(shown->actions()[1]->style(), UIAlertActionStyle::Default);
    // The sheet is presented with animation by the window's root navigation controller.
    EXPECT_TRUE(app->window_->rootViewController()->lastPresentationAnimated());
    // Showing an offer records its version and the day under last_version_notice; the scenarios
    // below rely on this record to decide later showings.
    EXPECT_EQ(stored("last_version_notice"),
              Value(Value::Dictionary{{"version_num", "10400"}, {"date", "2026-12-12"}}));

    ASSERT_TRUE(shown->chooseAction("现在去升级"));
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(), (std::vector<std::string>{ordinary.pkgUrl}));
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(InitViewControllerThreadTest, OffersAcrossDays)
{
    struct Scenario {
        const char* what;
        std::vector<Offer> offers;  // the offer of each start, in turn
        std::vector<double> days;   // the day of each start
        std::vector<bool> shown;
    };
    const Scenario scenarios[] = {
        {"type 3 never again for its version, once for a new one",
         {offer(3, 0), offer(3, 0), offer(3, 0), offer(3, 0, "10500"), offer(3, 0, "10500")},
         {0, 1, 30, 31, 32},
         {true, false, false, true, false}},
        {"type 1 with interval 3: again on the third day after",
         {offer(1, 3), offer(1, 3), offer(1, 3), offer(1, 3)},
         {0, 1, 2.99, 3.0007},
         {true, false, false, true}},
        {"negative interval: not again",
         {offer(1, -1), offer(1, -1), offer(1, -1)},
         {0, 1, 400},
         {true, false, false}},
        {"forced: once a day, every day",
         {offer(2, 5), offer(2, 5), offer(2, 5)},
         {0, 1, 2},
         {true, true, true}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.what);
        // Each scenario starts from the launch image with no check day and no notice, so its first
        // start always checks and shows the offer.
        StorageCenter::sharedInstance().setAppObject("10304", "firstOpenApp");
        StorageCenter::sharedInstance().removeObjectForKey("lastCheckOnlineDate");
        StorageCenter::sharedInstance().removeObjectForKey("last_version_notice");
        for (size_t i = 0; i < s.days.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "start on day " << s.days[i]);
            service.catalogue().setVersionOffer(s.offers[i]);
            double day = std::floor(s.days[i]);
            // A whole-number day starts 9 hours in; a fractional day starts that fraction past
            // midnight. For example, 2.99 becomes day 2 at 0.99 × 86400 = 85536 s, and 3.0007
            // becomes day 3 at about 60 s.
            auto shown = startOnDay(day, (s.days[i] - day) * kDay + (s.days[i] == day ? 9 * 3600 : 0));
            ASSERT_EQ(shown != nullptr, s.shown[i]);
            if (!shown)
                continue;
            // The upgrade action always comes first; type 3 adds "忽略此版本", type 1 adds "稍后提醒我", and
            // type 2 has the upgrade action alone.
            std::vector<std::string> expected{"现在去升级"};
            if (s.offers[i].type == 3)
                expected.push_back("忽略此版本");
            if (s.offers[i].type == 1)
                expected.push_back("稍后提醒我");
            EXPECT_EQ(actionTitles(*shown), expected);
        }
    }
}

TEST_F(InitViewControllerThreadTest, ForcedOfferOnASecondSameDayStartIsNotCheckedAgain)
{
    StorageCenter::sharedInstance().setAppObject("10304", "firstOpenApp");
    service.catalogue().setVersionOffer(offer(2, 0));
    ASSERT_NE(startOnDay(0), nullptr);
    // Twenty hours in is still day 0 with the day stored, so no check runs and the forced offer is
    // not shown a second time that day.
    EXPECT_EQ(startOnDay(0, 20 * 3600), nullptr);
    EXPECT_EQ(checks(), 1u);
}

TEST_F(InitViewControllerThreadTest, AnAnswerAfterTheUserSkippedStillStoresTheDayAndOffers)
{
    // Nothing is stored in the fresh data folder, so this start shows the welcome pages with their
    // skip button.
    service.catalogue().setVersionOffer(offer(1, 0));
    {
        auto screen = start().lock();
        ASSERT_TRUE(screen);
        app->window_->layoutIfNeeded();
        ASSERT_TRUE(SimulatedUser().tap(screen->skipButton().get()));
    }
    ASSERT_TRUE(showsTabShell());
    ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
    EXPECT_EQ(stored("lastCheckOnlineDate"), Value(today()));
    // Even with the start screen gone, the answer's offer is presented by the window's root.
    auto shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "检测到新版本1.4.0");
}

TEST_F(InitViewControllerThreadTest, WelcomePagesPresentTheOfferOverThemselves)
{
    service.catalogue().setVersionOffer(offer(3, 0));
    auto screen = start().lock();
    ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
    ASSERT_NE(sheet(), nullptr);
    // The welcome pages remain the root's first child, and the sheet is presented over them.
    EXPECT_EQ(app->window_->rootViewController()->childViewControllers().front(), screen);
    EXPECT_EQ(actionTitles(*sheet()), (std::vector<std::string>{"现在去升级", "忽略此版本"}));
    ASSERT_TRUE(sheet()->chooseAction("忽略此版本"));
    EXPECT_EQ(sheet(), nullptr);
    // Choosing to ignore the version dismisses the sheet without opening any URL.
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
}

} // namespace
