// Page addresses as servers receive them: the login ticket whole on every road of the service's own
// pages (the user centre's first load, the pages it opens, the order page after a payment), signed
// as it was sent, and another site's address exactly as it was listed.

#include "PageTestFixture.h"

#include "core/base/CommonFunction.h"
#include "core/net/RequestSign.h"
#include "core/store/StorageCenter.h"
#include "support/OtherSite.h"
#include "web/MyViewController.h"

namespace {

// Tickets a real service's ticket may hold: base64, query signs, escapes, a space, Chinese.
const std::string kTickets[] = {"tk+1/a==&b%23c", "tk-1001&zz=1+q", "a b#c", "中%E4%B8%AD", "=&#%+ /"};

class PageAddressTest : public PageTest {
protected:
    // Whether the request carries `ticket` whole, under a signature over its pairs as they were
    // signed (unencoded); `unsignedKeys` are the address's own pairs, which the signature leaves out.
    static void expectSignedWithTicket(const AppApiServer::PageRequest& request, const std::string& ticket,
                                       const std::vector<std::string>& unsignedKeys = {})
    {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.query["app_ticket"], Value(ticket));
        EXPECT_EQ(request.query["version_num"], Value("10304"));
        Value pairs = request.query;
        std::string sign = pairs["sign"].asString();
        pairs.remove("sign");
        for (const std::string& key : unsignedKeys)
            pairs.remove(key);
        char expected[kRequestSignSize];
        EXPECT_EQ(sign, RequestSign_build(CommonFunction::formatParameters(pairs).c_str(), expected));
    }

    std::shared_ptr<WebViewController> topPage(UINavigationController& stack)
    {
        return std::dynamic_pointer_cast<WebViewController>(stack.topViewController());
    }
};

TEST_F(PageAddressTest, TicketReachesTheUserCentreItsPagesAndTheOrderPageWhole)
{
    for (const std::string& ticket : kTickets) {
        SCOPED_TRACE(ticket);
        // Logged in elsewhere before the tab's first showing.
        StorageCenter::sharedInstance().setUserObjects(Value::dictionary({{"appTicket", ticket}, {"userid", "7"}}));
        const size_t orderLoads = requestsFor("/Order/index").size();
        auto my = std::make_shared<MyViewController>();
        auto tab = std::make_shared<UINavigationController>(my);
        window->setRootViewController(tab);
        ASSERT_TRUE(titled(*my, "我的"));
        ASSERT_FALSE(requestsFor("/Ucenter/index.html").empty());
        expectSignedWithTicket(requestsFor("/Ucenter/index.html").back(), ticket);
        EXPECT_EQ(my->jsContext()->evaluateScriptToText("document.getElementById('user') ? 'user' : 'guest'"),
                  "guest") << "a ticket that holds another one's text names nobody";

        ASSERT_TRUE(my->webview()->tapElement("orders"));
        ASSERT_TRUE(spinUntil([&] { return tab->viewControllers().size() == 2; }));
        auto orders = topPage(*tab);
        ASSERT_TRUE(orders && titled(*orders, "我的订单"));
        ASSERT_EQ(requestsFor("/Order/index").size(), orderLoads + 1) << "opened once, escaped once";
        expectSignedWithTicket(requestsFor("/Order/index").back(), ticket);

        // WeChat reports the payment: the order page loads with the order as it was paid.
        const std::string oid = "88 #1&x=%2B";
        StorageCenter::sharedInstance().setUserObject(oid, "lastPayOid");
        orders->wxPaySuccess();
        ASSERT_TRUE(spinUntil([&] { return requestsFor("/Order/index").size() == orderLoads + 2; }));
        expectSignedWithTicket(requestsFor("/Order/index").back(), ticket);
        EXPECT_EQ(requestsFor("/Order/index").back().query["oid"], Value(oid));

        ASSERT_TRUE(waitForPage(*orders));
        window->setRootViewController(navigation);
        tab.reset();
        drain();
    }
}

TEST_F(PageAddressTest, OwnAddressKeepsItsEscapesAndFragmentWhenSigned)
{
    // As a push or a page link lists it: escaped already, with a fragment.
    StorageCenter::sharedInstance().setUserObject(kTickets[0], "appTicket");
    auto page = open(site("/Product/index.html?id=10201&q=%E4%B8%AD%20x#sec"));
    auto requests = requestsFor("/Product/index.html");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query["id"], Value("10201"));
    EXPECT_EQ(requests[0].query["q"], Value("中 x"));
    expectSignedWithTicket(requests[0], kTickets[0], {"id", "q"});
    EXPECT_EQ(Url::parse(page->webview()->request().url)->fragment(), "sec");
}

TEST_F(PageAddressTest, AnotherSiteGetsExactlyTheAddressItListed)
{
    OtherSite other;
    OtherSite otherOnIpv6("::1");
    StorageCenter::sharedInstance().setUserObject(kTickets[0], "appTicket");
    struct Case {
        std::string listed;
        std::string requested;  // path and query as they arrive
    };
    const Case cases[] = {
        {other.url("/far.html?q=%E4%B8%AD%20x&r=a%26b#top"), "/far.html?q=%E4%B8%AD%20x&r=a%26b"},
        {other.url("/p?a=1+2&b=%2B&c=/:@!$*,"), "/p?a=1+2&b=%2B&c=/:@!$*,"},
        // What may not stand in a URL is escaped once, and only that.
        {other.url("/a b/中?x=1 2&done=100%"), "/a%20b/%E4%B8%AD?x=1%202&done=100%25"},
        {otherOnIpv6.url("/v6.html?q=%E4%B8%AD#top"), "/v6.html?q=%E4%B8%AD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        auto page = open(c.listed);
        EXPECT_FALSE(errorViewShown(*page));
        const OtherSite& site = c.listed.find("[::1]") != std::string::npos ? otherOnIpv6 : other;
        ASSERT_FALSE(site.targets().empty());
        EXPECT_EQ(site.targets().back(), c.requested);
        navigation->popViewControllerAnimated(false);
    }
}

// An address with an international host goes out as any address the app writes does: the host in
// its IDNA form, whether a screen opens it or a page's link leads there.
TEST_F(PageAddressTest, AnInternationalHostIsAskedInItsIdnaForm)
{
    const std::string port = host.substr(host.find(':') + 1);
    const std::string written = "http://例子.localhost:" + port;
    const std::string asked = "xn--fsqu00a.localhost:" + port;

    auto page = open(written + "/Article/index.html?id=1&q=值");
    EXPECT_FALSE(errorViewShown(*page));
    auto requests = requestsFor("/Article/index.html");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, asked);
    EXPECT_EQ(requests[0].query["q"], Value("值"));

    page->jsContext()->postScript("location.href = '" + written + "/Product/index.html?id=10101';");
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/Product/index.html").size() == 1 && loaded(*page); }));
    EXPECT_EQ(requestsFor("/Product/index.html")[0].host, asked);
    EXPECT_FALSE(errorViewShown(*page));
}

} // namespace
