#include "PageTestFixture.h"

#include "platform/foundation/Url.h"
#include "web/WkWebViewController.h"

#include "support/LoopbackListener.h"

#include <unistd.h>

namespace {

using NavigationPolicyTest = PageTest;

TEST_F(NavigationPolicyTest, UrlRuleAsksOwnPagesForThePlatformParameter)
{
    struct Case {
        std::string address;
        bool valid;
    };
    const std::string own = "http://" + host;
    const Case cases[] = {
        {own + "/Product/index.html", false},                     // no query at all
        {own + "/Product/index.html?pid=1", false},               // a query without it
        {own + "/Product/index.html?pid=1#platform", false},      // only in the fragment
        {own + "/Product/index.html?platform=ios", true},
        {own + "/Product/index.html?from=myplatform", true},      // inside a value counts
        {own + "/Product/index.html?xplatformy=1", true},         // inside another key counts
        {own + "/Alipay/cbmobi", true},                            // the wallet's return page
        {own + "/Alipay/cbmobi/result?x=1", true},
        {"http://localhost:8/Product/index.html", true},          // another host
        {own + "/p#/route?platform=ios", false},                  // a "?" in the fragment is no query
        {"http://example.com/go?next=" + host + "/x", true},       // the domain only in the query
        {"http://localhost:1/" + host + "/x", true},               // or in the path
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebViewController::checkUrlValiable(c.address), c.valid) << c.address;

    // The rule goes by the host: the domain itself and hosts under it, nothing that merely ends
    // with its letters; a domain given with a port asks for that port.
    AppConfig::setWebDomains({"corvel.com", "corvel.cn", "127.0.0.1:8080"});
    const Case byHost[] = {
        {"http://corvel.com/p", false},
        {"https://m.Corvel.CN/p", false},
        {"http://m.corvel.com/p?platform=ios", true},
        {"http://evilcorvel.com/p", true},
        {"http://corvel.com.evil.net/p", true},
        {"http://127.0.0.1:8080/p", false},
        {"http://127.0.0.1:8081/p", true},
        {"not a url corvel.com", true},
    };
    for (const Case& c : byHost)
        EXPECT_EQ(WebViewController::checkUrlValiable(c.address), c.valid) << c.address;
}

TEST_F(NavigationPolicyTest, RefusesBlankEmptyAndAnalyticsAddressesBeforeTheUrlRule)
{
    auto page = open(site("/Ucenter/index.html?platform=ios"));
    size_t requestsBefore = api.server().pageRequests().size();
    // The analytics address also names the service's own domain without "platform": the bridge
    // is asked first, so it is neither loaded nor rewritten.
    const std::string analytics = "corvelanalytics://" + host + "/track?event=%E6%B5%8F%E8%A7%88";
    for (const std::string& address : {std::string("about:blank"), std::string(), analytics}) {
        URLRequest request(address);
        EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(page->webview().get(), request,
                                                             UIWebViewNavigationType::LinkClicked))
            << address;
    }
    drain();
    EXPECT_FALSE(spinnerShown(*page));
    EXPECT_FALSE(page->webview()->isLoading());
    EXPECT_EQ(api.server().pageRequests().size(), requestsBefore);
    EXPECT_EQ(AnalyticsWebBridge::handledUrls(),
              std::vector<std::string>{"corvelanalytics://" + host + "/track?event=浏览"});
}

TEST_F(NavigationPolicyTest, PageScriptNavigationToBlankIsRefusedWithoutErrorView)
{
    auto page = open(site("/Ucenter/index.html?platform=ios"));
    page->jsContext()->evaluateScript("location.href = 'about:blank'");
    ASSERT_TRUE(spinUntil([&] { return !page->webview()->isLoading(); }));
    drain();
    EXPECT_NE(page->webview()->request().url.find("/Ucenter/index.html"), std::string::npos);
    EXPECT_FALSE(errorViewShown(*page));
}

TEST_F(NavigationPolicyTest, FirstPageWithoutParametersIsLoadedSigned)
{
    auto page = open(site("/Product/index.html?id=10101"),
                     [](WebViewController& p) { return !p.rightNavigationButtonFunc().empty(); });
    auto requests = requestsFor("/Product/index.html");
    ASSERT_EQ(requests.size(), 1u) << "the unsigned address never reaches the service";
    EXPECT_EQ(requests[0].query["id"].asString(), "10101");
    EXPECT_TRUE(requests[0].query.contains("platform"));
    EXPECT_TRUE(requests[0].query.contains("sign"));
    EXPECT_FALSE(page->isFirstLoad());
    EXPECT_FALSE(errorViewShown(*page)) << "the refused and cancelled loads are not failures";
}

TEST_F(NavigationPolicyTest, RewriteKeepsMethodAndBodyOfAForm)
{
    auto page = openTitled("/Order/book.html?pid=10101&platform=ios", "填写订单");
    ASSERT_TRUE(page->webview()->tapElement("submit"));
    ASSERT_TRUE(titled(*page, "我的订单"));

    auto requests = requestsFor("/Order/index");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "travellers=2&pid=10101");
    EXPECT_TRUE(requests[0].query.contains("platform"));
    EXPECT_TRUE(requests[0].query.contains("sign"));
    EXPECT_EQ(navigation->topViewController(), page) << "an in-place screen loads the form's answer itself";
}

TEST_F(NavigationPolicyTest, WalletReturnPageAndOtherHostsLoadUnchanged)
{
    auto wallet = open(site("/Alipay/cbmobi"));
    ASSERT_EQ(requestsFor("/Alipay/cbmobi").size(), 1u);
    EXPECT_FALSE(requestsFor("/Alipay/cbmobi")[0].query.contains("platform"));
    EXPECT_EQ(wallet->webview()->title(), "支付结果");

    std::string otherHost = "http://localhost:" + std::to_string(api.server().port()) + "/Article/index.html?id=1";
    auto article = open(otherHost, [](WebViewController& p) { return p.webview()->title() == "旅行攻略"; });
    ASSERT_EQ(requestsFor("/Article/index.html").size(), 1u);
    EXPECT_FALSE(requestsFor("/Article/index.html")[0].query.contains("platform"));
}

TEST_F(NavigationPolicyTest, InPlaceNavigationDropsThePreviousPagesBarButton)
{
    auto page = open(site("/Product/index.html?platform=ios&id=10101"),
                     [](WebViewController& p) { return !p.rightNavigationButtonFunc().empty(); });
    auto shareButton = page->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(page->webview()->tapElement("book"));
    ASSERT_TRUE(titled(*page, "填写订单"));
    auto item = page->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    EXPECT_NE(item, shareButton);
    EXPECT_EQ(item->customView()->frame().width(), 10) << "the base screen's blank button";
}

TEST_F(NavigationPolicyTest, PageAddressIsPercentEncodedOnce)
{
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(site("/Article/index.html?platform=ios&q=清迈 雨季&done=100%#top"));
    navigation->pushViewController(page, false);
    EXPECT_EQ(page->pageUrl(), site("/Article/index.html?platform=ios&q=%E6%B8%85%E8%BF%88%20%E9%9B%A8%E5%AD%A3"
                                    "&done=100%25#top"));
    ASSERT_TRUE(waitForPage(*page));
    auto requests = requestsFor("/Article/index.html");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query["q"].asString(), "清迈 雨季");
    EXPECT_EQ(requests[0].query["done"].asString(), "100%") << "the fragment stays the page's own";
}

TEST_F(NavigationPolicyTest, FailedLoadShowsErrorViewWhoseTapLoadsTheFirstPageAgain)
{
    auto page = open(site("/Ucenter/index.html?platform=ios"));
    api.server().stop();  // the service goes away: the next page cannot be reached
    ASSERT_TRUE(page->webview()->tapElement("account"));
    ASSERT_TRUE(spinUntil([&] { return errorViewShown(*page); }));
    drain();
    EXPECT_FALSE(spinnerShown(*page));

    ASSERT_TRUE(api.server().start(std::stoi(host.substr(host.find(':') + 1))));
    page->errorViewClick();
    EXPECT_FALSE(errorViewShown(*page));
    ASSERT_TRUE(titled(*page, "我的"));
    EXPECT_EQ(requestsFor("/Ucenter/index.html").size(), 2u);
    EXPECT_TRUE(requestsFor("/User/index.html").empty());
}

class SpinnerCapTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Clock::setManual(1797037200);
    }
    void TearDown() override
    {
        PageTest::TearDown();
        Clock::setSystem();
    }

    // The page's spinner shows, is still there just before 20 seconds have passed, and goes at 20.
    void expectSpinnerCapped(PageViewController& page)
    {
        ASSERT_TRUE(spinUntil([&] { return spinnerShown(page); }));
        Clock::advance(19.9);
        drain();
        EXPECT_TRUE(spinnerShown(page));
        Clock::advance(0.1);
        EXPECT_TRUE(spinUntil([&] { return !spinnerShown(page); }));
    }
};

// The web views neither start nor fail these (a banner's or a push's address may be any of them):
// the spinner still goes within its bound, on both web views.
TEST_F(SpinnerCapTest, SpinnerOfAPageThatNeverStartsGoesAfterTwentySeconds)
{
    for (const char* address : {"javascript:void(0)", "data:text/html,<p>x</p>", "ftp://127.0.0.1/x"}) {
        for (bool newer : {false, true}) {
            SCOPED_TRACE(std::string(address) + (newer ? " on the newer web view" : ""));
            std::shared_ptr<PageViewController> page;
            if (newer)
                page = std::make_shared<WkWebViewController>();
            else
                page = std::make_shared<WebViewController>();
            page->setPageUrl(address);
            navigation->pushViewController(page, false);
            expectSpinnerCapped(*page);
            EXPECT_FALSE(errorViewShown(*page));
            navigation->popViewControllerAnimated(false);
        }
    }
}

TEST_F(SpinnerCapTest, SpinnerOfALoadThatNeverAnswersGoesAfterTwentySeconds)
{
    // A listener that takes connections and never answers them.
    LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    int port = listener.port();

    auto page = std::make_shared<WebViewController>();
    page->setPageUrl("http://localhost:" + std::to_string(port) + "/slow");
    navigation->pushViewController(page, false);
    expectSpinnerCapped(*page);
    EXPECT_TRUE(page->webview()->isLoading()) << "the cap hides the spinner, not the load";

    page->webview()->stopLoading();
}

} // namespace
