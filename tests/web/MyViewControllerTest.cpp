#include "PageTestFixture.h"

#include "core/store/StorageCenter.h"
#include "platform/web/ScriptContext.h"
#include "web/MyViewController.h"

namespace {

class MyViewControllerTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        my = std::make_shared<MyViewController>();
        tab = std::make_shared<UINavigationController>(my);
        window->setRootViewController(tab);
    }

    void TearDown() override
    {
        tab.reset();
        my.reset();
        PageTest::TearDown();
    }

    bool userCentreShown() { return titled(*my, "我的"); }

    std::shared_ptr<WebViewController> pushedPage()
    {
        if (tab->viewControllers().size() != 2)
            return nullptr;
        return std::dynamic_pointer_cast<WebViewController>(tab->topViewController());
    }

    // The mobile number the user centre shows, "guest" when it shows nobody.
    static std::string shownUser(WebViewController& page)
    {
        return page.jsContext() ? page.jsContext()->evaluateScriptToText(
                                      "document.getElementById('user') ? document.getElementById('user').innerText : 'guest'")
                                : "";
    }
    std::string shownUser() { return shownUser(*my); }

    // A user record as the login page hands it over, for the traveller of `ticket`.
    static std::string userRecord(const std::string& id, const std::string& ticket)
    {
        return "{user_id: '" + id + "', ticket: '" + ticket + "', im_account: 'corvel_u" + id + "', im_password: 'p'}";
    }

    std::string linkText(const std::string& id)
    {
        return my->jsContext()->evaluateScriptToText("document.getElementById('" + id + "') ? document.getElementById('" +
                                                     id + "').innerText : ''");
    }

    std::shared_ptr<MyViewController> my;
    std::shared_ptr<UINavigationController> tab;
};

TEST_F(MyViewControllerTest, FirstPageStaysInTheTabAndLinksOpenNewScreens)
{
    EXPECT_EQ(my->pageUrl().rfind(site("/Ucenter/index.html?"), 0), 0u);
    EXPECT_NE(my->pageUrl().find("platform="), std::string::npos);
    ASSERT_TRUE(userCentreShown());
    EXPECT_TRUE(my->navigationItem().leftBarButtonItems().empty()) << "the tab has no back or close button";
    EXPECT_EQ(my->webviewRect().size.height, 667 - 50 - my->webviewRect().origin.y - 44 - 20);
    EXPECT_FALSE(my->webview()->scrollView()->bounces());
    const std::string userCentre = my->webview()->request().url;

    ASSERT_TRUE(my->webview()->tapElement("orders"));
    ASSERT_TRUE(spinUntil([&] { return pushedPage() != nullptr; }));
    auto orders = pushedPage();
    EXPECT_TRUE(orders->hidesBottomBarWhenPushed());
    EXPECT_EQ(orders->pageUrl().rfind(site("/Order/index?"), 0), 0u) << "the link was signed before it opened";
    ASSERT_TRUE(titled(*orders, "我的订单"));
    EXPECT_TRUE(orders->loginSuccessBlock());
    EXPECT_TRUE(orders->logoutBlock());

    // The tab's own web view never left the user centre.
    EXPECT_EQ(my->webview()->request().url, userCentre);
    EXPECT_FALSE(my->webview()->isLoading());
    EXPECT_EQ(requestsFor("/Order/index").size(), 1u);
    EXPECT_EQ(requestsFor("/Ucenter/index.html").size(), 1u);
}

// The orders page's back rule names the user centre, which is the screen below: back leads there,
// not to a second user centre.
TEST_F(MyViewControllerTest, BackFromTheOrdersLeadsToTheUserCentreItself)
{
    ASSERT_TRUE(userCentreShown());
    ASSERT_TRUE(my->webview()->tapElement("orders"));
    ASSERT_TRUE(spinUntil([&] { return pushedPage() != nullptr; }));
    auto orders = pushedPage();
    ASSERT_TRUE(spinUntil([&] { return !orders->backActionDictionary().asDictionary().empty(); }));
    orders->leftButtonClick(nullptr);
    ASSERT_EQ(tab->viewControllers().size(), 1u);
    EXPECT_EQ(tab->topViewController(), my);
}

TEST_F(MyViewControllerTest, ReloadPageWaitsForTheFirstPageAndForTheLoadInHand)
{
    my->view();  // the first load starts
    my->reloadPage();
    ASSERT_TRUE(userCentreShown());
    EXPECT_EQ(requestsFor("/Ucenter/index.html").size(), 1u) << "no reload before the first page";

    StorageCenter::sharedInstance().setUserObject("tk-1001", "appTicket");
    my->reloadPage();
    EXPECT_TRUE(my->webview()->isLoading());
    my->reloadPage();  // a load is under way
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/Ucenter/index.html").size() == 2 && !my->webview()->isLoading(); }));
    drain();
    auto requests = requestsFor("/Ucenter/index.html");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].query.contains("app_ticket"));
    EXPECT_EQ(requests[1].query["app_ticket"], Value("tk-1001")) << "each reload is signed with the login of its time";
    EXPECT_EQ(tab->viewControllers().size(), 1u) << "the reload counts as the first load and stays";
    EXPECT_FALSE(my->isFirstLoad());
}

// The tab is made at start-up, and the user may log in on another road (the concierge's login page)
// before its first showing: that showing already shows the user.
TEST_F(MyViewControllerTest, FirstShowingAfterALogInElsewhereShowsTheUser)
{
    ASSERT_TRUE(userCentreShown());
    const size_t loads = requestsFor("/Ucenter/index.html").size();
    my = std::make_shared<MyViewController>();  // made unseen, as the tab shell makes it
    StorageCenter::sharedInstance().setUserObjects(Value::dictionary({{"appTicket", "tk-1001"}, {"userid", "1001"}}));
    tab = std::make_shared<UINavigationController>(my);
    window->setRootViewController(tab);

    ASSERT_TRUE(userCentreShown());
    EXPECT_EQ(shownUser(), "13800000001");
    auto requests = requestsFor("/Ucenter/index.html");
    ASSERT_EQ(requests.size(), loads + 1);
    EXPECT_EQ(requests.back().query["app_ticket"], Value("tk-1001"));
}

TEST_F(MyViewControllerTest, LoggingInOrOutOnAPageOpenedByTheTabReloadsTheUserCentre)
{
    struct Case {
        std::string name;
        std::string link;
        std::string title;
        std::function<void(WebViewController&)> act;
    };
    const Case cases[] = {
        {"log-out", "account", "账户设置", [](WebViewController& page) { ASSERT_TRUE(page.webview()->tapElement("logout")); }},
        {"log-in", "login", "登录",
         [](WebViewController& page) {
             ASSERT_TRUE(page.webview()->typeText("mobile", "13800000001"));
             ASSERT_TRUE(page.webview()->typeText("password", "secret"));
             ASSERT_TRUE(page.webview()->tapElement("submit"));
         }},
        {"log-out from the account page the logged-in user centre opens", "account", "账户设置",
         [](WebViewController& page) { ASSERT_TRUE(page.webview()->tapElement("logout")); }},
    };
    ASSERT_TRUE(userCentreShown());
    size_t loads = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(my->webview()->tapElement(c.link));
        ASSERT_TRUE(spinUntil([&] { return pushedPage() != nullptr; }));
        auto page = pushedPage();
        ASSERT_TRUE(titled(*page, c.title));

        c.act(*page);
        ASSERT_TRUE(spinUntil([&] { return tab->topViewController() == my; })) << "the page closes";
        ++loads;
        ASSERT_TRUE(spinUntil([&] { return requestsFor("/Ucenter/index.html").size() == loads; }));
        ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*my) && !my->isFirstLoad(); }));
        EXPECT_EQ(tab->viewControllers().size(), 1u) << "the user centre reloads in the tab";
        if (c.link == "login") {
            EXPECT_EQ(StorageCenter::sharedInstance().getUserObjectForKey("imAccount"), Value("corvel_u1001"));
        }
        EXPECT_EQ(shownUser(), c.link == "login" ? "13800000001" : "guest");
    }
}

// Hand-overs in a row (a double tap, or a page handing over twice) each reload the user centre: the
// newest reload is the tab's own first load, never a second centre pushed over the tab.
TEST_F(MyViewControllerTest, HandOversInARowLeaveOneUserCentreShowingTheLast)
{
    ASSERT_TRUE(userCentreShown());
    ASSERT_TRUE(my->webview()->tapElement("login"));
    ASSERT_TRUE(spinUntil([&] { return pushedPage() != nullptr; }));
    auto login = pushedPage();
    ASSERT_TRUE(titled(*login, "登录"));

    login->jsContext()->postScript("cvapi.setUserInfo(" + userRecord("1001", "tk-1001") + "); cvapi.setUserInfo(" +
                                   userRecord("1002", "tk-1002") + ");");
    ASSERT_TRUE(spinUntil([&] { return StorageCenter::sharedInstance().getUserObjectForKey("userid") == Value("1002"); }));
    ASSERT_TRUE(spinUntil([&] {
        return tab->topViewController() == my && PageTest::loaded(*my) && shownUser() == "13800000002";
    }));
    drain();
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*my); }));
    EXPECT_EQ(tab->viewControllers().size(), 1u) << "no second user centre";
    EXPECT_EQ(shownUser(), "13800000002");
    EXPECT_EQ(requestsFor("/Ucenter/index.html").back().query["app_ticket"], Value("tk-1002"));
}

// A user centre shown in a page screen of its own (back from an order leads to one) follows a
// log-out as the tab does: neither goes on showing the user who left.
TEST_F(MyViewControllerTest, EveryUserCentreOnScreenFollowsALogOut)
{
    ASSERT_TRUE(userCentreShown());
    StorageCenter::sharedInstance().setUserObjects(Value::dictionary({{"appTicket", "tk-1001"}, {"userid", "1001"}}));
    my->reloadPage();
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*my) && shownUser() == "13800000001"; }));
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(site("/Ucenter/index.html"));
    page->setHidesBottomBarWhenPushed(true);
    tab->pushViewController(page, false);
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*page) && shownUser(*page) == "13800000001"; }));

    ASSERT_TRUE(page->webview()->tapElement("logout"));
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*page) && shownUser(*page) == "guest"; }));
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*my) && shownUser() == "guest"; }));
    EXPECT_EQ(tab->topViewController(), page) << "a page without a continuation stays";
    EXPECT_EQ(tab->viewControllers().size(), 2u);
}

// The user centre shows who is logged in: the guest's links before, the user's mobile number with
// the account settings and the log-out after; its own log-out shows the guest's page again.
TEST_F(MyViewControllerTest, UserCentreShowsTheUserLoggedInAndLogsOut)
{
    ASSERT_TRUE(userCentreShown());
    EXPECT_EQ(shownUser(), "guest");
    EXPECT_EQ(linkText("login"), "登录 / 注册");

    StorageCenter::sharedInstance().setUserObjects(Value::dictionary({{"appTicket", "tk-1001"}, {"userid", "1001"}}));
    my->reloadPage();
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*my) && shownUser() == "13800000001"; }));
    EXPECT_EQ(linkText("login"), "");
    EXPECT_EQ(linkText("account"), "账户设置");
    EXPECT_EQ(linkText("logout"), "退出登录");

    ASSERT_TRUE(my->webview()->tapElement("logout"));
    ASSERT_TRUE(spinUntil([&] { return PageTest::loaded(*my) && shownUser() == "guest"; }));
    EXPECT_TRUE(StorageCenter::sharedInstance().getUserObjectForKey("userid").isNil());
    EXPECT_EQ(tab->viewControllers().size(), 1u);
    EXPECT_EQ(linkText("login"), "登录 / 注册");
}

} // namespace
