/*
 * Drives the booking screen the way a user would: picking a destination, paging and refreshing the
 * product list, opening the filter panels, tapping products, and meeting failed or late replies.
 * Each test shows the screen and waits for the picker to fill. It then acts through a posted
 * notification or a simulated tap, and checks three things: the screen's state, the search queries
 * the fake travel service recorded, and the analytics events sent. andWait pairs each action that
 * should load products with a wait for a product result, so checks run only after the list has
 * changed. searches trims recorded queries to the booking parameters so they compare with values
 * built by search.
 */
#include "BookingTestSupport.h"

#include "app/booking/AreaCell.h"
#include "app/booking/BookProductCell.h"
#include "app/booking/BookViewController.h"
#include "app/booking/DestCell.h"
#include "core/store/StorageCenter.h"
#include "web/WebViewController.h"
#include "support/OtherSite.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/PullRefreshHeader.h"

namespace {

// Fixture whose helpers all dereference screen without checking it, so showScreen must run first
// in every test.
class BookViewControllerTest : public BookingTest {
protected:
    // Shows the booking tab and waits for the picker's lists.
    void showScreen()
    {
        screen = std::make_shared<BookViewController>();
        showInTab(screen);
        // Two subviews mean both picker lists are in place; a fatal failure inside this helper
        // returns only from the helper, so the test body goes on unless the caller checks.
        ASSERT_TRUE(spinUntil([&] { return screen->destView()->subviews().size() == 2; }));
        layout();
    }

    // The picker's announcement of a chosen destination.
    void choose(const std::string& id, const std::string& name)
    {
        // Posts the same dictionary the picker posts on a tap, so a test can choose any
        // destination id without finding its tile on screen.
        NotificationCenter::defaultCenter().postObject(DestView::chooseDestNotification,
                                                       Value::dictionary({{"dest_id", id}, {"dest_name", name}}));
    }
    // Sums all three outcomes of a load (a page, the end of the list, or a failure), so a wait
    // notices any of them.
    size_t productResults() const
    {
        return results.count("getBookProductsCb") + results.count("getBookProductsEndCb") +
               results.count("getBookProductsFailureCb");
    }
    // Runs `action` and waits for the product result it asks for.
    void andWait(const std::function<void()>& action)
    {
        // Snapshot taken before the action; if the action asks for nothing, the count never grows
        // and the assertion fails once spinUntil gives up.
        const size_t before = productResults();
        action();
        ASSERT_TRUE(spinUntil([&] { return productResults() > before; }));
        // Lays out again so rows and cells reflect the new results before the caller inspects
        // them.
        layout();
    }
    // The booking parameters of every search the service received, in order.
    std::vector<Value> searches()
    {
        std::vector<Value> trimmed;
        for (const Value& query : queriesOn(TravelService::searchPath)) {
            Value entry = Value::Dictionary{};
            // Only these four keys are kept; any other query parameter, such as a signature, is
            // dropped so comparisons see just the booking conditions.
            for (const char* key : {"page", "dest_id", "depart_city", "mark"}) {
                // Keys missing from a query stay missing, so a query without depart_city equals
                // search() called with an empty city.
                if (query.contains(key))
                    entry.set(key, query[key]);
            }
            trimmed.push_back(entry);
        }
        return trimmed;
    }
    static Value search(const std::string& page, const std::string& dest, const std::string& city = "",
                        const std::string& mark = "")
    {
        // Page and destination are always set; city and mark only when non-empty. For example,
        // search("1", "103", "", "自由行") gives {page: 1, dest_id: 103, mark: 自由行}.
        Value entry = Value::dictionary({{"page", page}, {"dest_id", dest}});
        if (!city.empty())
            entry.set("depart_city", city);
        if (!mark.empty())
            entry.set("mark", mark);
        return entry;
    }

    UITableView& list() { return *screen->tableView(); }
    long rows() { return list().numberOfRowsInSection(0); }
    // A dynamic_cast to a reference throws std::bad_cast if the slot holds some other kind of
    // view, rather than returning null.
    LoadMoreFooter& footer() { return dynamic_cast<LoadMoreFooter&>(*list().loadMoreFooterSlot()); }
    PullRefreshHeader& header() { return dynamic_cast<PullRefreshHeader&>(*list().refreshHeaderSlot()); }
    std::vector<std::string> listedTitles()
    {
        std::vector<std::string> titles;
        for (const auto& product : screen->bookProductView()->products())
            titles.push_back(product->title());
        return titles;
    }
    // The choice button of an open panel.
    UIButton* panelButton(const std::shared_ptr<UIView>& panel, const std::string& title)
    {
        // Returns nullptr instead of indexing past the end when the panel is unbuilt or has no
        // button container.
        if (!panel || panel->subviews().size() < 2)
            return nullptr;
        // The second subview is the scroll view that holds the choice buttons; matching is by the
        // button's normal-state title.
        for (const auto& view : panel->subviews()[1]->subviews()) {
            auto* button = dynamic_cast<UIButton*>(view.get());
            if (button && button->titleForState(UIControlStateNormal) == title)
                return button;
        }
        return nullptr;
    }
    UIView* departItem() { return screen->navigationItem().titleView().get(); }
    void chooseCity(const std::string& name)
    {
        // Taps the bar item only when the panel is absent or hidden, because tapping it while the
        // panel is open closes the panel instead.
        if (!screen->departCityView() || screen->departCityView()->isHidden()) {
            ASSERT_TRUE(user.tap(departItem()));
        }
        ASSERT_TRUE(user.tap(panelButton(screen->departCityView(), name)));
    }
    void chooseMark(const std::string& mark)
    {
        // Same rule as chooseCity: the right bar item toggles the type panel, so it is tapped only
        // to open it.
        if (!screen->markView() || screen->markView()->isHidden()) {
            ASSERT_TRUE(user.tapRightBarItem());
        }
        ASSERT_TRUE(user.tap(panelButton(screen->markView(), mark)));
    }

    std::shared_ptr<BookViewController> screen;
};

// First choice of a destination: the picker hides, the three filter items appear with default
// labels, and page 1 is asked for.
TEST_F(BookViewControllerTest, ChoosingADestinationBuildsTheFilterBarAndListsItsFirstPage)
{
    showScreen();
    // The screen starts as the root of its tab, so it has no back button.
    EXPECT_EQ(screen->title(), "目的地");
    EXPECT_EQ(screen->navigationItem().leftBarButtonItems().size(), 0u) << "no back button";

    // 京都: the first tile of the second row.
    screen->destView()->getRightTbView()->layoutIfNeeded();
    // Section 0, row 1 of the right-hand list; its left tile is the destination with id 103.
    auto row = std::dynamic_pointer_cast<DestCell>(screen->destView()->getRightTbView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    andWait([&] { ASSERT_TRUE(user.tap(row->left().get())); });

    EXPECT_TRUE(screen->destView()->isHidden());
    EXPECT_FALSE(list().isHidden());
    EXPECT_TRUE(screen->isCondInited());
    EXPECT_EQ(screen->destCondLabel()->text(), "京都");
    EXPECT_EQ(screen->departCityCondLabel()->text(), "出发地");
    EXPECT_EQ(screen->markCondLabel()->text(), "类型");
    // Three items of a third of the bar each (the bar places them).
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem()->customView()->frame().size, CGSizeMake(105, 44));
    EXPECT_EQ(departItem()->frame().size, CGSizeMake(105, 44));
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem()->customView()->frame().size, CGSizeMake(105, 44));

    // Exactly one request: page 1 for destination 103, with no city or mark, since neither has
    // been chosen.
    EXPECT_EQ(searches(), std::vector<Value>{search("1", "103")});
    EXPECT_EQ(rows(), 10);
    // A full first page of 10 leaves the footer idle and ready to ask for page 2.
    EXPECT_EQ(footer().state(), RefreshState::Idle);
    EXPECT_FALSE(header().isRefreshing());
    EXPECT_TRUE(user.sees(listedTitles().front()));
    // Choosing a destination records its id and name.
    const AnalyticsEvent chosen{"Corvel_List_DestinationName_Click", {{"DestinationID", "103"}, {"DestinationName", "京都"}}};
    EXPECT_EQ(AnalyticsClient::shared().events().back(), chosen);
}

// The screen's bar is opaque: the screen starts below it and its content, sized for the space between
// the bars, ends above the tab bar; so the picker's first area lies where a touch reaches it.
TEST_F(BookViewControllerTest, ThePickerLiesBetweenTheBarsAndItsFirstAreaTakesATouch)
{
    showScreen();
    EXPECT_FALSE(tabNavigation->navigationBar().isTranslucent());
    UIView& areas = *screen->destView()->getLeftTbView();
    const CGRect shown = areas.convertRectToView(areas.bounds(), nullptr);
    // The picker's left list begins at y 64 in window coordinates, just below the opaque bar.
    EXPECT_EQ(shown.minY(), 64);
    EXPECT_EQ(shown.maxY(), 667 - 50);

    areas.layoutIfNeeded();
    auto first = std::dynamic_pointer_cast<AreaCell>(screen->destView()->getLeftTbView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_TRUE(user.tap(first->getButtonAreaName().get()));
    EXPECT_EQ(screen->destView()->areaIndex(), 0);
    EXPECT_EQ(AnalyticsClient::shared().events().back().id, "Corvel_Destination_Region_Click");
}

// Paging through 23 products: page 1 gives 10 rows, page 2 gives 20, and page 3 brings only 3 more
// (23 rows); a page shorter than 10 marks the end.
TEST_F(BookViewControllerTest, LoadingMorePagesUntilTheLastOneAndThenAskingNoMore)
{
    showScreen();
    andWait([&] { choose("101", "东京"); });  // 23 products
    andWait([&] { user.scrollToEnd(&list(), 10); });
    EXPECT_EQ(rows(), 20);
    // Each load-more records the page it asks for, together with the current labels; the labels
    // still show their placeholders because no filter was chosen.
    EXPECT_EQ(AnalyticsClient::shared().events().back(),
              (AnalyticsEvent{"Corvel_List_Move_Up", {{"DestinationID", "101"},
                                                      {"DestinationName", "东京"},
                                                      {"DepartCityName", "出发地"},
                                                      {"mark", "类型"},
                                                      {"page", "2"}}}));
    andWait([&] { user.scrollToEnd(&list(), 10); });
    EXPECT_EQ(rows(), 23);
    EXPECT_EQ(footer().state(), RefreshState::NoMoreData);
    EXPECT_EQ(footer().stateTitle(RefreshState::NoMoreData), "没有更多产品了~");
    EXPECT_EQ(AnalyticsClient::shared().events().back().attributes.at("page"), "3");

    // Not wrapped in andWait, because no load should start; the idle run loop gives a stray
    // request time to show up in searches.
    user.scrollToEnd(&list(), 10);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(searches().size(), 3u) << "the footer asks no more after the last page";

    // 大阪 has exactly one full page: the second page is empty and ends the list.
    andWait([&] { choose("102", "大阪"); });
    // 大阪 has exactly 10 products, so page 1 fills the list and the footer is idle again; the next
    // page returns nothing, which is what sets no-more-data.
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(footer().state(), RefreshState::Idle) << "a new first page leaves the no-more-data state";
    andWait([&] { user.scrollToEnd(&list(), 10); });
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(footer().state(), RefreshState::NoMoreData);
}

// A pull-down with the same conditions and page 1 already shown sends no request. After paging,
// the same pull asks for page 1 again and resets the list.
TEST_F(BookViewControllerTest, ARefreshWithUnchangedConditionsSendsNothingButOneAfterPagingDoes)
{
    showScreen();
    andWait([&] { choose("101", "东京"); });
    const std::vector<std::string> firstPage = listedTitles();

    // Not wrapped in andWait because no load is expected; the header must also stop refreshing by
    // itself.
    user.pullDown(&list(), 80);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(searches().size(), 1u);
    EXPECT_FALSE(header().isRefreshing());
    EXPECT_EQ(listedTitles(), firstPage);

    andWait([&] { user.scrollToEnd(&list(), 10); });
    ASSERT_EQ(rows(), 20);
    andWait([&] { user.pullDown(&list(), 80); });
    // The refresh after paging asks for page 1 with the unchanged destination, and the screen's
    // page counter goes back to 1.
    EXPECT_EQ(searches().back(), search("1", "101"));
    EXPECT_EQ(listedTitles(), firstPage) << "the list starts again from page 1";
    EXPECT_EQ(screen->page(), 1);

    // The same destination chosen again asks nothing either.
    choose("101", "东京");
    RunLoop::main().runUntilIdle();
    // The three requests are page 1, page 2 and the refresh's page 1; the repeated choice adds
    // none.
    EXPECT_EQ(searches().size(), 3u);
    EXPECT_FALSE(list().isHidden());
}

// The values alone would read the same for both ("111"): the second request must not be taken for
// the first.
TEST_F(BookViewControllerTest, ConditionsWhoseValuesRunTogetherAlikeAreStillToldApart)
{
    // Every page holds 10 items titled "dest-page", so the list never reaches its end and each row
    // shows which request filled it.
    api.server().handle(TravelService::searchPath, [](const Value& query) {
        AppApiServer::Reply reply;
        reply.data = Value::Array{};
        for (int i = 0; i < 10; ++i) {
            reply.data.append(Value::dictionary(
                {{"id", i}, {"title", query["dest_id"].asString() + "-" + query["page"].asString()}}));
        }
        reply.extra["size"] = 10;
        return reply;
    });
    showScreen();
    andWait([&] { choose("1", "一"); });
    // Ten scrolls ask for pages 2 through 11 of destination 1.
    for (int page = 2; page <= 11; ++page)
        andWait([&] { user.scrollToEnd(&list(), 10); });
    ASSERT_EQ(searches().back(), search("11", "1"));

    // Destination 11, page 1, has the same digits as destination 1, page 11, so the screen must
    // keep the two sets of conditions apart to send this request.
    andWait([&] { choose("11", "十一"); });
    EXPECT_EQ(searches().back(), search("1", "11"));
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(listedTitles().front(), "11-1");
}

TEST_F(BookViewControllerTest, EachFilterAsksForPageOneWithItsValueAndTheOthersKept)
{
    showScreen();
    andWait([&] { choose("101", "东京"); });
    andWait([&] { user.scrollToEnd(&list(), 10); });

    // Changing the departure city restarts at page 1 even after paging; the city goes into the
    // query as its id, "2" here (the id the event at the end reports).
    andWait([&] { chooseCity("上海"); });
    EXPECT_EQ(searches().back(), search("1", "101", "2"));
    EXPECT_EQ(screen->departCityCondLabel()->text(), "上海");
    EXPECT_TRUE(screen->departCityView()->isHidden());
    EXPECT_FALSE(list().isHidden());
    EXPECT_EQ(rows(), 4);  // 东京's products from 上海

    andWait([&] { chooseMark("自由行"); });
    EXPECT_EQ(searches().back(), search("1", "101", "2", "自由行"));
    EXPECT_EQ(screen->markCondLabel()->text(), "自由行");

    // A new destination keeps the departure city and the type.
    andWait([&] { choose("103", "京都"); });
    EXPECT_EQ(searches().back(), search("1", "103", "2", "自由行"));

    // "全部" means no value: the bar shows the item's name again.
    andWait([&] { chooseCity("全部"); });
    EXPECT_EQ(searches().back(), search("1", "103", "", "自由行"));
    EXPECT_EQ(screen->departCityCondLabel()->text(), "出发地");
    andWait([&] { chooseMark("全部"); });
    EXPECT_EQ(searches().back(), search("1", "103"));
    EXPECT_EQ(screen->markCondLabel()->text(), "类型");

    // Checked as a set, because other events fall between these four.
    const std::vector<AnalyticsEvent> events = AnalyticsClient::shared().events();
    auto has = [&](const AnalyticsEvent& wanted) { return std::find(events.begin(), events.end(), wanted) != events.end(); };
    EXPECT_TRUE(has({"Corvel_List_Depart_City_Click", {{"DepartCityID", "2"}, {"DepartCityName", "上海"}}}));
    EXPECT_TRUE(has({"Corvel_List_Depart_City_Click", {{"DepartCityID", "0"}, {"DepartCityName", "全部"}}}));
    EXPECT_TRUE(has({"Corvel_List_TypeName_Click", {{"TypeID", "自由行"}}}));
    EXPECT_TRUE(has({"Corvel_List_TypeName_Click", {{"TypeID", "全部"}}}));
}

// 全部 is already the chosen city, so tapping it again sends no request; andWait is not used because
// no load would finish it.
TEST_F(BookViewControllerTest, ChoosingTheChosenButtonAgainKeepsItAndSendsNothingNew)
{
    showScreen();
    andWait([&] { choose("101", "东京"); });
    chooseCity("全部");
    RunLoop::main().runUntilIdle();
    UIButton* all = panelButton(screen->departCityView(), "全部");
    EXPECT_TRUE(all->isSelected());
    // The screen remembers the selected button itself; the later comparison checks pointer
    // identity.
    EXPECT_EQ(screen->lastChoosedDepartCityBtn().get(), all);
    EXPECT_EQ(searches().size(), 1u);
    EXPECT_FALSE(header().isRefreshing());
}

// The bar items toggle panels, with one panel shown at a time, and each tap records an event
// without attributes.
TEST_F(BookViewControllerTest, FilterItemsOpenAndClosePanelsWithTheirEvents)
{
    showScreen();
    andWait([&] { choose("101", "东京"); });
    const std::vector<std::string> listed = listedTitles();
    // Clears the events of the earlier choice, so the list checked at the end holds only panel
    // taps.
    AnalyticsClient::shared().reset();

    ASSERT_TRUE(user.tap(departItem()));
    auto departure = screen->departCityView();
    ASSERT_TRUE(departure);
    EXPECT_FALSE(departure->isHidden());
    EXPECT_TRUE(list().isHidden());
    // The panel fills the space of the list it replaces, 553 points tall.
    EXPECT_EQ(departure->frame(), CGRectMake(0, 0, 375, 553));

    // Seven cities in rows of three; the city with id 0 starts chosen.
    auto& scroll = dynamic_cast<UIScrollView&>(*departure->subviews()[1]);
    ASSERT_EQ(scroll.subviews().size(), 7u);
    // Buttons sit 120 points apart across and 52 down. Index 4 is row 4/3 = 1 and column 4%3 = 1,
    // so it is at (135, 52); index 6 is row 2, column 0, at (15, 104).
    EXPECT_EQ(scroll.subviews()[0]->frame(), CGRectMake(15, 0, 105, 32));
    EXPECT_EQ(scroll.subviews()[4]->frame(), CGRectMake(135, 52, 105, 32));
    EXPECT_EQ(scroll.subviews()[6]->frame(), CGRectMake(15, 104, 105, 32));
    EXPECT_EQ(scroll.contentSize(), CGSizeMake(375, 667));
    UIButton* all = panelButton(departure, "全部");
    EXPECT_TRUE(all->isSelected());
    // The selected button has a 1-point border.
    EXPECT_EQ(all->layer().borderWidth(), 1);
    EXPECT_FALSE(panelButton(departure, "北京")->isSelected());

    // The type panel replaces the departure panel; the destination item brings the picker back.
    ASSERT_TRUE(user.tapRightBarItem());
    EXPECT_TRUE(departure->isHidden());
    EXPECT_FALSE(screen->markView()->isHidden());
    EXPECT_TRUE(panelButton(screen->markView(), "全部")->isSelected());
    // The destination item first shows the picker over the list, and a second tap hides it.
    ASSERT_TRUE(user.tapLeftBarItem());
    EXPECT_FALSE(screen->destView()->isHidden());
    EXPECT_TRUE(screen->markView()->isHidden());
    EXPECT_TRUE(list().isHidden());
    ASSERT_TRUE(user.tapLeftBarItem());
    EXPECT_TRUE(screen->destView()->isHidden());
    EXPECT_FALSE(list().isHidden());

    // The departure item twice: open, then close with the list unchanged and nothing asked.
    ASSERT_TRUE(user.tap(departItem()));
    ASSERT_TRUE(user.tap(departItem()));
    EXPECT_TRUE(departure->isHidden());
    EXPECT_FALSE(list().isHidden());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(searches().size(), 1u);
    EXPECT_EQ(listedTitles(), listed);
    // Reopening reuses the same panel object rather than building a new one.
    EXPECT_EQ(screen->departCityView(), departure) << "built once";

    // Six taps give six events in tap order: destination, type, depart twice, then destination
    // twice.
    EXPECT_EQ(eventIds(), (std::vector<std::string>{"Corvel_List_Destination_Click", "Corvel_List_Type_Click",
                                                    "Corvel_List_Depart_Click", "Corvel_List_Depart_Click",
                                                    "Corvel_List_Destination_Click", "Corvel_List_Destination_Click"}));
    for (const AnalyticsEvent& event : AnalyticsClient::shared().events())
        EXPECT_TRUE(event.attributes.empty()) << event.id;
}

TEST_F(BookViewControllerTest, APanelWithoutChoicesStillScrollsAndSendsNoValue)
{
    // The conditions reply gives cities as a plain string instead of a list, so the departure
    // panel gets no buttons.
    api.server().handle(TravelService::conditionsPath, [](const Value&) {
        AppApiServer::Reply reply;
        reply.data = Value::dictionary({{"areas", Value::array({})}, {"cities", "北京"}});
        return reply;
    });
    showScreen();
    andWait([&] { choose("101", "东京"); });
    ASSERT_TRUE(user.tap(departItem()));
    auto& scroll = dynamic_cast<UIScrollView&>(*screen->departCityView()->subviews()[1]);
    EXPECT_TRUE(scroll.subviews().empty());
    EXPECT_EQ(scroll.contentSize(), CGSizeMake(375, 667));
    // With no buttons, no button starts out selected.
    EXPECT_EQ(screen->lastChoosedDepartCityBtn(), nullptr);
    ASSERT_TRUE(user.tap(departItem()));
    // The pull-down alone sends nothing, because the conditions are unchanged; the wait is met by
    // the load for 大阪, which carries no city key.
    andWait([&] { user.pullDown(&list(), 80); choose("102", "大阪"); });
    EXPECT_EQ(searches().back(), search("1", "102"));
}

// Tapping a row pushes a web screen that hides the tab bar and opens the product's address with
// signed parameters appended.
TEST_F(BookViewControllerTest, TappingAProductOpensItsSignedPageInAScreenWithoutTheTabBar)
{
    showScreen();
    andWait([&] { choose("101", "东京"); });
    auto product = screen->bookProductView()->products().front();
    list().layoutIfNeeded();
    ASSERT_TRUE(user.tap(list().cellForRowAtIndexPath({0, 0}).get()));

    ASSERT_EQ(tabNavigation->viewControllers().size(), 2u);
    auto page = std::dynamic_pointer_cast<WebViewController>(tabNavigation->viewControllers().back());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    const std::string& url = page->pageUrl();
    // A match by rfind at position 0 checks that the page address starts with the product's
    // address followed by "&".
    EXPECT_EQ(url.rfind(product->url() + "&", 0), 0u) << url;
    EXPECT_NE(url.find("sign="), std::string::npos) << url;
    EXPECT_NE(url.find("platform=ios"), std::string::npos) << url;
    EXPECT_EQ(AnalyticsClient::shared().events().back(),
              (AnalyticsEvent{"Corvel_List_Product_Click", {{"productID", product->productId()},
                                                            {"productName", product->title()}}}));
}

// The signed parameters carry the login ticket: a product of another site opens as it was listed,
// and that site sees none of them, while the service's own product still gets them.
TEST_F(BookViewControllerTest, AProductOfAnotherSiteOpensAsListedWithoutTheSignedParameters)
{
    // Stores a login ticket so that the signed parameters carry it, which is checked for the
    // service's own product below.
    StorageCenter::sharedInstance().setUserObject("tk-1001", "appTicket");
    OtherSite other;
    const std::string otherProduct = other.url("/tour/7?id=7&from=corvel");
    // This product lives on the service's own host, so its address gets the signed parameters.
    const std::string ownProduct = "http://" + api.server().host() + "/Product/index.html?id=10101";
    api.server().handle(TravelService::searchPath, [&](const Value&) {
        AppApiServer::Reply reply;
        reply.data = Value::array({Value::dictionary({{"id", 7}, {"title", "别家的产品"}, {"url", otherProduct}}),
                                   Value::dictionary({{"id", 10101}, {"title", "自家的产品"}, {"url", ownProduct}})});
        return reply;
    });
    showScreen();
    andWait([&] { choose("101", "东京"); });
    ASSERT_EQ(rows(), 2);
    list().layoutIfNeeded();

    ASSERT_TRUE(user.tap(list().cellForRowAtIndexPath({0, 0}).get()));
    auto page = std::dynamic_pointer_cast<WebViewController>(tabNavigation->topViewController());
    ASSERT_TRUE(page);
    // The other site's address is opened exactly as listed.
    EXPECT_EQ(page->pageUrl(), otherProduct);
    ASSERT_TRUE(spinUntil([&] { return page->webview() && page->webview()->title() == "Other site"; }));
    // The other site received exactly the listed path and query.
    EXPECT_EQ(other.targets(), std::vector<std::string>{"/tour/7?id=7&from=corvel"});
    // Pops the web screen so the list is on top again for the next tap.
    tabNavigation->popViewControllerAnimated(false);

    ASSERT_TRUE(user.tap(list().cellForRowAtIndexPath({0, 1}).get()));
    page = std::dynamic_pointer_cast<WebViewController>(tabNavigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageUrl().rfind(ownProduct + "&", 0), 0u) << page->pageUrl();
    // The ticket stored above appears as app_ticket in the signed parameters.
    EXPECT_NE(page->pageUrl().find("app_ticket=tk-1001&"), std::string::npos) << page->pageUrl();
    EXPECT_NE(page->pageUrl().find("&sign="), std::string::npos) << page->pageUrl();
}

TEST_F(BookViewControllerTest, AProductWithoutAnAddressIsReportedButOpensNothing)
{
    api.server().handle(TravelService::searchPath, [](const Value&) {
        AppApiServer::Reply reply;
        // A row without a url and an entry that is not a dictionary; both still become rows.
        reply.data = Value::array({Value::dictionary({{"id", 7}, {"title", "无链接"}}), "not a product"});
        return reply;
    });
    showScreen();
    NotificationLog clicks{"clickBookProductCb"};
    andWait([&] { choose("101", "东京"); });
    ASSERT_EQ(rows(), 2);
    list().layoutIfNeeded();
    ASSERT_TRUE(user.tap(list().cellForRowAtIndexPath({0, 0}).get()));
    ASSERT_EQ(clicks.count("clickBookProductCb"), 1u);
    // The click notification carries an empty string for the missing address, and no screen is
    // pushed.
    EXPECT_EQ(clicks.posts[0].objectValue, Value(""));
    EXPECT_EQ(AnalyticsClient::shared().events().back(),
              (AnalyticsEvent{"Corvel_List_Product_Click", {{"productID", "7"}, {"productName", "无链接"}}}));
    EXPECT_EQ(tabNavigation->viewControllers().size(), 1u);
}

TEST_F(BookViewControllerTest, AFailedPageShowsTheErrorViewOverTheListAndItsTapAsksForThatPageAgain)
{
    // A manual clock, so the progress overlay's timed hide can be advanced by exactly one second.
    Clock::setManual(1797037200);
    showScreen();
    andWait([&] { choose("101", "东京"); });
    andWait([&] { user.scrollToEnd(&list(), 10); });
    service.failPath(TravelService::searchPath, "系统繁忙");
    // Page 3 fails; the wait ends on the failure result.
    andWait([&] { user.scrollToEnd(&list(), 10); });

    ASSERT_TRUE(spinUntil([&] { return screen->errorView() && screen->errorView()->superview(); }));
    EXPECT_EQ(rows(), 20) << "the listed pages stay under the error view";
    EXPECT_EQ(footer().state(), RefreshState::NoMoreData);
    // The page counter has already moved to the failed page 3, so a retry asks for that page and
    // not for page 1.
    EXPECT_EQ(screen->page(), 3);
    EXPECT_FALSE(screen->lastConds());
    ASSERT_TRUE(spinUntil([&] { return screen->hud() != nullptr; }));
    EXPECT_EQ(screen->hud()->detailText(), "获取产品列表失败\n系统繁忙");
    EXPECT_TRUE(screen->hud()->isShowing());
    // One second on the manual clock is enough to hide the overlay in this test.
    Clock::advance(1.0);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->hud()->isShowing());

    service.restorePath(TravelService::searchPath);
    layout();
    // Tapping the error view retries page 3; its 3 products bring the list to 23, and the error
    // view is removed.
    andWait([&] { ASSERT_TRUE(user.tap(screen->errorView().get())); });
    EXPECT_EQ(searches().back(), search("3", "101"));
    EXPECT_EQ(rows(), 23);
    EXPECT_EQ(screen->errorView()->superview(), nullptr);
    // Puts the real clock back so later tests do not inherit the manual one.
    Clock::setSystem();
}

// A filter tap while the error view is shown removes it and opens the panel, but sends no retry.
TEST_F(BookViewControllerTest, AFilterTapTakesTheErrorViewAwayWithoutRetrying)
{
    showScreen();
    service.failPath(TravelService::searchPath, "系统繁忙");
    andWait([&] { choose("101", "东京"); });
    ASSERT_TRUE(spinUntil([&] { return screen->errorView() && screen->errorView()->superview(); }));
    ASSERT_TRUE(user.tap(departItem()));
    EXPECT_EQ(screen->errorView()->superview(), nullptr);
    EXPECT_FALSE(screen->departCityView()->isHidden());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(searches().size(), 1u);
}

// Replies held back on the service's threads and let go by the test.
class BookListThreadTest : public BookViewControllerTest {};

// Loads are never cancelled and their results apply as they arrive: a page of the old conditions that
// arrives after the first page of the new ones is appended to it.
TEST_F(BookListThreadTest, APageOfOldConditionsArrivingLateIsAppendedToTheNewList)
{
    // From here on, replies can be held before they reach the screen and let go by the test.
    gate.install(api.server(), service);
    showScreen();
    andWait([&] { choose("101", "东京"); });

    // Holds only the reply for page 2 of 东京, so the type choice below can load while that reply is
    // held.
    gate.holdWhen([](const Value& query) { return query["page"].asString() == "2"; });
    user.scrollToEnd(&list(), 10);
    ASSERT_TRUE(spinUntil([&] { return gate.held() == 1; }));

    // The type's page 1 arrives first: 5 products, fewer than 10, so the footer ends the list.
    andWait([&] { chooseMark("自由行"); });
    const std::vector<std::string> freeTravel = listedTitles();
    ASSERT_EQ(freeTravel.size(), 5u);
    for (const std::string& title : freeTravel)
        EXPECT_NE(title.find("自由行"), std::string::npos) << title;
    EXPECT_EQ(footer().state(), RefreshState::NoMoreData);

    // The held page 2 lands on the new list; its 10 full rows put the footer back to idle.
    andWait([&] { gate.release(); });
    // What the user sees now: the five products of the chosen type, then the ten of page 2 of every
    // type, under a bar that says "自由行"; the footer asks for more again.
    EXPECT_EQ(rows(), 15);
    EXPECT_EQ(screen->markCondLabel()->text(), "自由行");
    const std::vector<std::string> titles = listedTitles();
    EXPECT_TRUE(std::equal(freeTravel.begin(), freeTravel.end(), titles.begin()));
    EXPECT_TRUE(std::any_of(titles.begin() + 5, titles.end(),
                            [](const std::string& title) { return title.find("自由行") == std::string::npos; }));
    EXPECT_EQ(footer().state(), RefreshState::Idle);
}

// A choice made while the first page is still loading is asked for at once, not dropped by the busy
// refresh header.
TEST_F(BookListThreadTest, AChoiceWhileTheFirstPageLoadsIsAskedForAtOnce)
{
    gate.install(api.server(), service);
    showScreen();
    // Holds the first page of 东京, so the header is still refreshing when the next choice arrives.
    gate.holdWhen([](const Value& query) { return query["dest_id"].asString() == "101"; });
    choose("101", "东京");
    ASSERT_TRUE(spinUntil([&] { return gate.held() == 1; }));
    ASSERT_TRUE(header().isRefreshing());

    // The choice of 大阪 is sent at once even though the header is busy, and its label replaces 东京.
    andWait([&] { choose("102", "大阪"); });
    EXPECT_EQ(searches().back(), search("1", "102"));
    EXPECT_EQ(screen->destCondLabel()->text(), "大阪");
    andWait([&] { gate.release(); });
    // Releasing the held reply adds no request, so there are still only two searches.
    EXPECT_EQ(searches().size(), 2u);
}

} // namespace
