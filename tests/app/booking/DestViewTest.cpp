/*
 * Drives the destination picker on the booking tab. The picker loads the conditions from the local
 * travel service, lists the areas in a left table and the chosen area's destinations two to a row
 * in a right table, and announces a tapped destination by notification after its analytics event.
 * Most tests show a bare picker through showPicker and wait until both tables exist. The failure
 * test shows a full BookViewController instead, and picker() then reads that screen's picker.
 * serveConditions replaces the service's answer with hand-made data before the picker is shown.
 */
#include "BookingTestSupport.h"

#include "app/booking/AreaCell.h"
#include "core/base/AppConfig.h"
#include "app/booking/BookViewController.h"
#include "app/booking/DestCell.h"
#include "app/booking/DestView.h"
#include "platform/ui/ProgressOverlay.h"

namespace {

class DestViewTest : public BookingTest {
protected:
    void TearDown() override
    {
        // Puts the system clock back before the base teardown, also when the failure test stopped
        // at an ASSERT before its own reset, so nothing later runs on the manual clock.
        Clock::setSystem();
        BookingTest::TearDown();
    }

    // Shows a picker alone in a tab (no booking screen takes its choices) and waits for its lists.
    void showPicker()
    {
        auto host = std::make_shared<UIViewController>();
        host->view()->addSubview(pickerShown = DestView::initWithFrame(CGRectMake(0, 0, 375, 553)));
        showInTab(host);
        // The picker builds its two tables only once a load succeeds; until then it has no
        // subviews, as the failure test checks.
        ASSERT_TRUE(spinUntil([&] { return picker()->subviews().size() == 2; }));
        layout();
    }
    // Prefers the booking screen's picker when a test set `screen`, otherwise the bare one from
    // showPicker.
    DestView* picker() { return screen ? screen->destView().get() : pickerShown.get(); }
    UITableView& areas() { return *picker()->getLeftTbView(); }
    UITableView& tiles() { return *picker()->getRightTbView(); }
    AreaCell& areaRow(long row)
    {
        // The table is laid out first so the row's cell exists before it is asked for; the
        // reference cast throws std::bad_cast if the row holds another kind of cell.
        areas().layoutIfNeeded();
        return dynamic_cast<AreaCell&>(*areas().cellForRowAtIndexPath({0, row}));
    }
    DestCell& tileRow(long row)
    {
        tiles().layoutIfNeeded();
        return dynamic_cast<DestCell&>(*tiles().cellForRowAtIndexPath({0, row}));
    }
    // Serves these conditions instead of the catalogue's.
    void serveConditions(Value data)
    {
        // Replaces the conditions handler for the rest of the test; `data` is captured by value,
        // so every later load in the test gets this same data.
        api.server().handle(TravelService::conditionsPath, [data](const Value&) {
            AppApiServer::Reply reply;
            reply.data = data;
            return reply;
        });
    }
    // Taps a tile and returns the posted "chooseDestCb" object, checking that the event came first.
    Value chooseTile(long row, bool right)
    {
        Value chosen;
        size_t eventsBefore = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, DestView::chooseDestNotification,
                                                        [&](const Notification& notification) {
                                                            chosen = notification.objectValue;
                                                            // Counts the events at the moment of posting; if
                                                            // that count equals the count after the tap, no
                                                            // event was sent after the announcement.
                                                            eventsBefore = AnalyticsClient::shared().events().size();
                                                        });
        DestCell& cell = tileRow(row);
        EXPECT_TRUE(user.tap(right ? cell.right().get() : cell.left().get()));
        // A tap that posts nothing leaves `chosen` nil, and the order check is skipped.
        if (chosen) {
            EXPECT_EQ(eventsBefore, AnalyticsClient::shared().events().size())
                << "the click event is sent before the choice is announced";
        }
        return chosen;
    }

    std::shared_ptr<DestView> pickerShown;
    std::shared_ptr<BookViewController> screen;
};

TEST_F(DestViewTest, FirstLoadListsTheAreasAndTheFirstAreasTilesTwoPerRow)
{
    showPicker();
    // Exactly one conditions request for the first load.
    EXPECT_EQ(queriesOn(TravelService::conditionsPath).size(), 1u);

    // The area table is 80 points wide at the left, and the tiles fill the other 295 of the
    // 375-point screen.
    EXPECT_EQ(areas().frame(), CGRectMake(0, 0, 80, 553));
    EXPECT_EQ(tiles().frame(), CGRectMake(80, 0, 295, 553));
    ASSERT_EQ(areas().numberOfRowsInSection(0), 6);
    EXPECT_EQ(areaRow(0).getButtonAreaName()->currentTitle(), "日本");
    EXPECT_TRUE(areaRow(0).getButtonAreaName()->isSelected());
    EXPECT_FALSE(areaRow(1).getButtonAreaName()->isSelected());
    EXPECT_EQ(picker()->lastChoosedButton(), areaRow(0).getButtonAreaName());
    EXPECT_DOUBLE_EQ(areas().rectForRowAtIndexPath({0, 0}).height(), 52);

    // 日本 has five destinations: three rows, the last with its left tile only.
    ASSERT_EQ(tiles().numberOfRowsInSection(0), 3);
    EXPECT_DOUBLE_EQ(tiles().rectForRowAtIndexPath({0, 0}).height(), 102.09765625);
    EXPECT_EQ(tileRow(0).leftName()->text(), "东京");
    EXPECT_EQ(tileRow(0).rightName()->text(), "大阪");
    EXPECT_EQ(tileRow(2).leftName()->text(), "冲绳");
    EXPECT_FALSE(tileRow(2).left()->isHidden());
    EXPECT_TRUE(tileRow(2).right()->isHidden());
    EXPECT_TRUE(user.sees("东京"));
}

TEST_F(DestViewTest, TileRowHeightFollowsTheScreenWidth)
{
    // Pairs of screen width and expected tile row height; the height stays 736 in every case, so
    // only the width changes.
    const std::pair<double, double> cases[] = {{320, 83.40625}, {375, 102.09765625}, {414, 115.3515625}};
    for (auto [width, height] : cases) {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, width, 736));
        EXPECT_DOUBLE_EQ(DestView::destRowHeight(), height) << width;
    }
}

TEST_F(DestViewTest, AFailedLoadShowsItsTextForOneSecondOverTheAppAndTheRetryLoadsAgain)
{
    struct Case {
        const char* name;
        std::function<void(TravelService&)> breakIt;
        std::string text;
    };
    // Two ways to break the load: an error envelope, whose description follows the fixed text
    // after a line break, and an app-API host with no reply, which gives the fixed text ending in
    // a tilde.
    const Case cases[] = {
        {"error reply", [](TravelService& travel) { travel.failPath(TravelService::conditionsPath, "服务维护中"); },
         "获取目的地列表出现错误了\n服务维护中"},
        {"no reply", [](TravelService&) { AppConfig::setAppApiHost("127.0.0.1:1"); }, "获取目的地列表出现错误了~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A manual clock lets the test step through the overlay's one second: the overlay still
        // shows at 0.9 s and is gone at 1.0 s.
        Clock::setManual(1797037200);
        c.breakIt(service);
        screen = std::make_shared<BookViewController>();
        showInTab(screen);
        // The overlay is looked for on the view of the root navigation's top controller, the tab
        // bar controller from showInTab, not on the booking screen.
        UIView& shell = *rootNavigation->viewControllers().back()->view();
        auto overlayOnShell = [&]() -> ProgressOverlay* {
            for (const auto& view : shell.subviews()) {
                if (auto* overlay = dynamic_cast<ProgressOverlay*>(view.get()))
                    return overlay;
            }
            return nullptr;
        };
        ASSERT_TRUE(spinUntil([&] { return overlayOnShell() != nullptr; }));
        // Held here: once hidden, the overlay leaves the shell and nothing else keeps it.
        const std::shared_ptr<ProgressOverlay> kept = overlayOnShell()->sharedAs<ProgressOverlay>();
        const ProgressOverlay& overlay = *kept;
        EXPECT_EQ(overlay.titleText(), c.text);
        EXPECT_EQ(overlay.mode(), OverlayMode::TextOnly);
        EXPECT_EQ(overlay.minimumSize(), CGSizeMake(200, 20));
        // The error view is in place while the overlay still shows.
        ASSERT_TRUE(spinUntil([&] { return screen->errorView() && screen->errorView()->superview(); }));
        EXPECT_TRUE(picker()->subviews().empty()) << "no lists until a load succeeds";

        Clock::advance(0.9);
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(overlay.isShowing());
        Clock::advance(0.1);
        RunLoop::main().runUntilIdle();
        EXPECT_FALSE(overlay.isShowing());
        EXPECT_EQ(overlay.superview(), nullptr);

        // The error view's tap asks for the conditions again.
        service.restorePath(TravelService::conditionsPath);
        AppConfig::setAppApiHost(api.server().host());
        // Counted before the tap, so the retry must add exactly one request.
        const size_t asked = queriesOn(TravelService::conditionsPath).size();
        layout();
        EXPECT_TRUE(user.tap(screen->errorView().get()));
        ASSERT_TRUE(spinUntil([&] { return picker()->subviews().size() == 2; }));
        EXPECT_EQ(queriesOn(TravelService::conditionsPath).size(), asked + 1);
        EXPECT_EQ(screen->errorView()->superview(), nullptr);
        // Back to the system clock before the next case sets its own start time.
        Clock::setSystem();
    }
}

TEST_F(DestViewTest, TappingAnAreaMarksItShowsItsTilesAndSendsTheRegionEvent)
{
    showPicker();
    UIButton* first = areaRow(0).getButtonAreaName().get();
    UIButton* second = areaRow(1).getButtonAreaName().get();
    ASSERT_TRUE(user.tap(second));
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    // areaIndex follows the tapped row.
    EXPECT_EQ(picker()->areaIndex(), 1);
    EXPECT_EQ(tiles().numberOfRowsInSection(0), 2);  // 东南亚: four destinations
    EXPECT_EQ(tileRow(0).leftName()->text(), "普吉岛");

    // The marked area again: still marked, event again, list reloaded.
    ASSERT_TRUE(user.tap(second));
    EXPECT_TRUE(second->isSelected());
    // The region event carries the area's name, not its index, and the two taps give two identical
    // events.
    const AnalyticsEvent region{"Corvel_Destination_Region_Click", {{"RegionID", "东南亚"}}};
    EXPECT_EQ(AnalyticsClient::shared().events(), (std::vector<AnalyticsEvent>{region, region}));
}

TEST_F(DestViewTest, TappingATileAnnouncesTheDestinationAfterItsEvent)
{
    showPicker();
    // Row r holds destinations 2r and 2r+1, so row 1's right tile is destination 3, the first
    // area's fourth.
    Value chosen = chooseTile(1, true);
    EXPECT_EQ(chosen, Value::dictionary({{"dest_id", "104"}, {"dest_name", "北海道"}}));
    ASSERT_FALSE(AnalyticsClient::shared().events().empty());
    EXPECT_EQ(AnalyticsClient::shared().events().front(),
              (AnalyticsEvent{"Corvel_Destination_Click", {{"DestinationID", "104"}, {"DestinationName", "北海道"}}}));
}

TEST_F(DestViewTest, IdsGivenAsTextAsNumbersOrNotAtAllAreAnnouncedAsDigits)
{
    // One area with five destinations: 首 and 次 fill row 0, 甲 (id as text) and 乙 (id as number)
    // fill row 1, and 丙, which has no id, sits alone in row 2.
    serveConditions(Value::dictionary({{"areas", Value::array({Value::dictionary(
                                                      {{"name", "混合"},
                                                       {"dests", Value::array({
                                                                     Value::dictionary({{"name", "首"}, {"img", "http://x/0.png"}, {"id", 1}}),
                                                                     Value::dictionary({{"name", "次"}, {"img", "http://x/1.png"}, {"id", 2}}),
                                                                     Value::dictionary({{"name", "甲"}, {"img", "http://x/a.png"}, {"id", "601"}}),
                                                                     Value::dictionary({{"name", "乙"}, {"img", "http://x/b.png"}, {"id", 601}}),
                                                                     Value::dictionary({{"name", "丙"}, {"img", "http://x/c.png"}}),
                                                                 })}})})}}));
    showPicker();
    // The first row lies under the navigation bar, out of the finger's reach: the tiles are further down.
    EXPECT_EQ(chooseTile(1, false)["dest_id"], Value("601"));
    EXPECT_EQ(chooseTile(1, true)["dest_id"], Value("601"));
    EXPECT_EQ(chooseTile(2, false)["dest_id"], Value("0"));
    // The missing id also reaches the click event as "0".
    EXPECT_EQ(AnalyticsClient::shared().events().back().attributes.at("DestinationID"), "0");
}

TEST_F(DestViewTest, OddConditionsGiveEmptyListsAndHideTilesThatLackANameOrPicture)
{
    struct Case {
        const char* name;
        Value data;
        long areaRows;
        long tileRows;
    };
    // Each shape gives empty lists without failing; an area without destinations still lists the
    // area itself.
    const Case cases[] = {
        {"no areas", Value::dictionary({{"cities", Value::array({})}}), 0, 0},
        {"areas not a list", Value::dictionary({{"areas", "日本"}}), 0, 0},
        {"area without dests", Value::dictionary({{"areas", Value::array({Value::dictionary({{"name", "空"}})})}}), 1, 0},
        {"no data", Value(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveConditions(c.data);
        // Each case shows a fresh picker, and showPicker still waits for both tables, so the
        // tables are built even when the conditions are empty.
        showPicker();
        EXPECT_EQ(areas().numberOfRowsInSection(0), c.areaRows);
        EXPECT_EQ(tiles().numberOfRowsInSection(0), c.tileRows);
        // The model's cities stay an array whatever shape the conditions had.
        EXPECT_TRUE(picker()->getBookModel()->cities().isArray());
    }

    // Four destinations: the two complete ones fill row 0; the third lacks a picture and the
    // fourth a name, so row 1 holds two hidden tiles.
    serveConditions(Value::dictionary(
        {{"areas", Value::array({Value::dictionary(
                       {{"name", "缺"},
                        {"dests", Value::array({Value::dictionary({{"name", "首"}, {"img", "http://x/0.png"}}),
                                                Value::dictionary({{"name", "次"}, {"img", "http://x/1.png"}}),
                                                Value::dictionary({{"name", "无图"}, {"id", 1}}),
                                                Value::dictionary({{"img", "http://x/n.png"}, {"id", 2}})})}})})}}));
    showPicker();
    ASSERT_EQ(tiles().numberOfRowsInSection(0), 2);
    EXPECT_TRUE(tileRow(1).left()->isHidden());
    EXPECT_TRUE(tileRow(1).right()->isHidden());
    // A hidden tile takes no tap, so no click event is sent.
    EXPECT_FALSE(user.tap(tileRow(1).left().get()));
    EXPECT_TRUE(AnalyticsClient::shared().events().empty());
}

} // namespace
