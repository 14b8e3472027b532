/*
 * Tests how a page screen turns pay data into a WeChat pay request, how WeChat and wallet answers
 * lead to an order-page reload or a success notification, and how order ids are remembered in the
 * user store under "lastPayOid". Each test runs on the PageTest fixture with the WeChat client
 * reset and the stored user info removed. Answers are fed in through weChatReturns or
 * AlipayHandle. Results are read back from the client's last pay request, the overlay text, the
 * window's alerts and the page requests the local service recorded.
 */
#include "PageTestFixture.h"

#include "core/share/SharelinkManager.h"
#include "core/share/WXHandle.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AlipayClient.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/UIAlertView.h"
#include "support/NotificationLog.h"
#include "web/AlipayHandle.h"

namespace {

class PaymentTest : public PageTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the window, service and data folder exist before the
        // WeChat client is reset and registered again. Removing the user info means lastPayOid
        // starts unset in each test.
        PageTest::SetUp();
        WeChatClient::shared().reset();
        WeChatClient::shared().registerAppId("wx5c1e0d8a93b27f46");
        store.removeUserInfo();
    }
    void TearDown() override
    {
        // The base teardown drains the main queue before the client is reset, so payment work
        // still queued runs against this test's client.
        PageTest::TearDown();
        WeChatClient::shared().reset();
    }

    static Value payData(const std::string& noncestr, const std::string& timestamp, const std::string& oid)
    {
        // Only noncestr, timestamp and oid vary between tests. partnerid is given as a number, and
        // the request must still carry it as text. An empty noncestr probes missing pay info, and
        // an empty oid probes a payment that remembers no order.
        return Value::dictionary({{"partnerid", 1900000109}, {"prepay_id", "wx2014"}, {"noncestr", noncestr},
                                  {"timestamp", timestamp}, {"package", "Sign=WXPay"}, {"sign", "C380"},
                                  {"oid", oid}});
    }

    // A page screen that shows no page: payments need none.
    std::shared_ptr<WebViewController> blankScreen()
    {
        auto page = std::make_shared<WebViewController>();
        // The order page is opened without a ticket and only has to load and get the bridge, since
        // no title is awaited; no order needs to be booked.
        page->setPageUrl(site("/Order/index?platform=ios&oid=1"));
        navigation->pushViewController(page, false);
        EXPECT_TRUE(waitForPage(*page));
        return page;
    }

    // The overlay text the screen shows last.
    static std::string overlayText(WebViewController& page)
    {
        // Drains first so overlay changes posted by the last payment call have applied. An overlay
        // that is not in a view reads as "", so "" means none is shown.
        drain();
        return page.hud() && page.hud()->superview() ? page.hud()->detailText() : "";
    }

    // A pay answer from WeChat, as the app delegate hands it over.
    static bool weChatReturns(int resultCode)
    {
        // Builds the URL WeChat would return for resultCode and hands it to the client with the
        // share manager, returning whether it was handled. The tests expect true for success and
        // failure codes alike.
        return WeChatClient::shared().handleReturnUrl(WeChatClient::shared().payReturnUrl(resultCode),
                                                      &SharelinkManager::sharedManager());
    }

    UIAlertView* shownAlert()
    {
        // Only the window's direct subviews are searched, and the first alert found wins.
        for (const auto& view : window->subviews()) {
            if (auto alert = dynamic_cast<UIAlertView*>(view.get()))
                return alert;
        }
        return nullptr;
    }

    StorageCenter& store = StorageCenter::sharedInstance();
};

TEST_F(PaymentTest, OrderPageStartsAWeChatPaymentAndItsSuccessShowsTheOrder)
{
    // Stores the ticket and books an order with it, so the order page opens for the user's own
    // order and reaches its title.
    store.setUserObject("tk-1001", "appTicket");
    const std::string oid = orders.book("tk-1001", "10101");
    auto order = openTitled("/Order/index?platform=ios&app_ticket=tk-1001&oid=" + oid, "我的订单");
    // The tap goes through the page's script bridge, and the pay request reaches WeChat later,
    // hence the spin below.
    ASSERT_TRUE(order->webview()->tapElement("pay"));
    ASSERT_TRUE(spinUntil([] { return WeChatClient::shared().lastPayRequest() != nullptr; }));
    auto request = WeChatClient::shared().lastPayRequest();
    EXPECT_EQ(request->partner, "1900000109");
    EXPECT_EQ(request->prepay, OrderBook::prepayIdOf(oid));
    // The nonce and signature come from the pay data the service's page sends, not from payData.
    EXPECT_EQ(request->nonce, "5K8264ILTKCH16CQ2502SI8ZNMTM67VS");
    EXPECT_EQ(request->timestamp, 1412000000u);
    EXPECT_EQ(request->packageValue, "Sign=WXPay");
    EXPECT_EQ(request->signature, "C380BEC2BFD727A4B6845133519F3AD6");
    // The order id is remembered before WeChat answers, so a later success can reload that order.
    EXPECT_EQ(store.getUserObjectForKey("lastPayOid"), Value(oid));
    EXPECT_EQ(overlayText(*order), "正在发起支付...");

    // Counted before any answer, so only the loads caused by the answers below are measured.
    size_t ordersBefore = requestsFor("/Order/index").size();
    // A cancelled payment loads nothing, and the payment is no longer said to be starting; a paid
    // one loads the order page, signed, in this screen.
    EXPECT_TRUE(weChatReturns(-2));
    drain();
    EXPECT_EQ(requestsFor("/Order/index").size(), ordersBefore);
    EXPECT_EQ(overlayText(*order), "");
    EXPECT_TRUE(weChatReturns(0));
    // The signed reload is asynchronous, so the test waits for exactly one more order request.
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/Order/index").size() == ordersBefore + 1; }));
    auto shown = requestsFor("/Order/index").back();
    EXPECT_EQ(shown.query["oid"].asString(), oid);
    EXPECT_TRUE(shown.query.contains("sign"));
    EXPECT_EQ(navigation->topViewController(), order);
}

TEST_F(PaymentTest, SecondTapOnPayReplacesTheStartingOverlay)
{
    auto page = blankScreen();
    page->pay(payData("n1", "1", "7"), "weixin");
    page->pay(payData("n2", "1", "7"), "weixin");
    drain();
    size_t overlays = 0;
    // Counts overlays directly in the screen's view: the second start must leave one overlay, not
    // stack a second one.
    for (const auto& view : page->view()->subviews())
        overlays += dynamic_cast<ProgressOverlay*>(view.get()) != nullptr;
    EXPECT_EQ(overlays, 1u);
    EXPECT_EQ(overlayText(*page), "正在发起支付...");
}

TEST_F(PaymentTest, OnlyWeChatWithPayDataStartsAPayment)
{
    auto page = blankScreen();
    // Types other than "weixin", the empty type included, start nothing and show no overlay.
    page->startPayment(payData("n", "1", "5"), "alipay");
    page->startPayment(payData("n", "1", "5"), "");
    EXPECT_EQ(overlayText(*page), "");

    page->startPayment(payData("", "1", "5"), "weixin");
    EXPECT_EQ(overlayText(*page), "获取支付信息失败，请稍后再试\n(请勿重复支付)");
    // A pay value that is not a dictionary sends no request and remembers no order.
    page->startPayment(Value("not a dictionary"), "weixin");
    EXPECT_EQ(WeChatClient::shared().lastPayRequest(), nullptr);
    EXPECT_FALSE(store.getUserObjectForKey("lastPayOid"));

    // No order id: the payment still goes, and no order is remembered.
    page->startPayment(payData("n", "1", ""), "weixin");
    EXPECT_NE(WeChatClient::shared().lastPayRequest(), nullptr);
    EXPECT_FALSE(store.getUserObjectForKey("lastPayOid"));
}

TEST_F(PaymentTest, TimeStampIsReadAsASaturatingThirtyTwoBitInteger)
{
    auto page = blankScreen();
    struct Case {
        std::string text;
        uint32_t stamp;
    };
    // Worked values: "1412000000" reads as is. Text with no leading digits, and the empty text,
    // give 0. "2147483648" and the 23-digit text both clamp to 2147483647. "12abc" keeps its
    // leading digits, giving 12.
    const Case cases[] = {
        {"1412000000", 1412000000u},
        {"not a number", 0u},
        {"", 0u},
        {"2147483648", 2147483647u},
        {"99999999999999999999999", 2147483647u},
        {"12abc", 12u},
    };
    for (const Case& c : cases) {
        page->startPayment(payData("n", c.text, "5"), "weixin");
        // Each start sends a new request, so lastPayRequest always holds the current case.
        ASSERT_NE(WeChatClient::shared().lastPayRequest(), nullptr);
        EXPECT_EQ(WeChatClient::shared().lastPayRequest()->timestamp, c.stamp) << c.text;
    }
    // A number passes as its text, as the pay data's "%@" reading gives it.
    EXPECT_EQ(WeChatClient::shared().lastPayRequest()->partner, "1900000109");
}

// Stands between a web view and its page screen and counts the loads of the last order's page (the
// second of two loads in a row cancels the first before the service may see it).
class OrderLoadCounter : public UIWebViewDelegate {
public:
    explicit OrderLoadCounter(std::shared_ptr<WebViewController> page) : page_(std::move(page)) {}
    bool webViewShouldStartLoadWithRequest(UIWebView* view, const URLRequest& request,
                                           UIWebViewNavigationType type) override
    {
        // Counts only order-page requests whose address holds oid=42, the order of the last
        // started payment below.
        if (request.url.find("/Order/index?") != std::string::npos && request.url.find("oid=42") != std::string::npos)
            ++orderLoads;
        // Passes the page's own answer back unchanged, so counting never alters which loads
        // happen.
        return page_->webViewShouldStartLoadWithRequest(view, request, type);
    }
    void webViewDidStartLoad(UIWebView* view) override { page_->webViewDidStartLoad(view); }
    void webViewDidFinishLoad(UIWebView* view) override { page_->webViewDidFinishLoad(view); }
    void webViewDidFailLoadWithError(UIWebView* view, const NSError& error) override
    {
        page_->webViewDidFailLoadWithError(view, error);
    }
    int orderLoads = 0;

private:
    std::shared_ptr<WebViewController> page_;
};

TEST_F(PaymentTest, EveryStartedPaymentLoadsTheOrderOnceMoreAndOnlySuccessCounts)
{
    auto page = blankScreen();
    auto counter = std::make_shared<OrderLoadCounter>(page);
    // The test holds the counter through its shared pointer for the whole run, so it lives as long
    // as the web view uses it.
    page->webview()->setDelegate(counter);
    page->startPayment(payData("n", "1", "41"), "weixin");
    // The second start sets lastPayOid to 42, and the reload on success uses that id.
    page->startPayment(payData("n", "1", "42"), "weixin");

    // Each failure code is handled, yet none loads the order page.
    for (int failure : {-1, -2, 1})
        EXPECT_TRUE(weChatReturns(failure));
    drain();
    EXPECT_EQ(counter->orderLoads, 0);

    EXPECT_TRUE(weChatReturns(0));
    // With two payments started, one success loads the order for oid 42 twice. Waiting until the
    // page has loaded before the exact check shows that no third load follows.
    EXPECT_TRUE(spinUntil([&] { return counter->orderLoads >= 2; }));
    EXPECT_TRUE(spinUntil([&] { return loaded(*page); }));
    EXPECT_EQ(counter->orderLoads, 2);
}

TEST_F(PaymentTest, WithoutWeChatTheUserIsToldYetTheOrderIsRemembered)
{
    WeChatClient::shared().setInstalled(false);
    auto page = blankScreen();
    page->startPayment(payData("n", "1", "77"), "weixin");
    // No drain comes first: the alert is already up when startPayment returns.
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), "您还没有安装微信，请先安装微信后再选择微信支付");
    EXPECT_EQ(shownAlert()->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(WeChatClient::shared().lastPayRequest(), nullptr);
    EXPECT_EQ(store.getUserObjectForKey("lastPayOid"), Value("77"));

    // The screen observes all the same: a success from elsewhere shows the order.
    size_t before = requestsFor("/Order/index").size();
    // The success notification alone reloads the order page, so the screen observes it even though
    // no pay request was sent.
    NotificationCenter::defaultCenter().post("WxPaySuccessNotification");
    EXPECT_TRUE(spinUntil([&] { return requestsFor("/Order/index").size() == before + 1; }));
}

TEST_F(PaymentTest, WalletResultsPostSuccessOnlyWhenPaidWithAnOrder)
{
    NotificationLog log{"AlipayPaySuccessNotification"};
    struct Case {
        const char* name;
        Value result;
        const char* lastPayOid;
        bool posted;
    };
    // Worked: "a=1&out_trade_no=123_x" yields order 123 and posts. With "x123" no order is read,
    // so a post depends on a remembered lastPayOid ("55"). Status 6001, a numeric 9000, or a value
    // that is not a dictionary never posts.
    const Case cases[] = {
        {"paid with an order", Value::dictionary({{"resultStatus", "9000"}, {"result", "a=1&out_trade_no=123_x"}}), "", true},
        {"order not starting with a digit, last order known",
         Value::dictionary({{"resultStatus", "9000"}, {"result", "out_trade_no=x123"}}), "55", true},
        {"order not starting with a digit, none known",
         Value::dictionary({{"resultStatus", "9000"}, {"result", "out_trade_no=x123"}}), "", false},
        {"no result text", Value::dictionary({{"resultStatus", "9000"}}), "", false},
        {"cancelled", Value::dictionary({{"resultStatus", "6001"}, {"result", "out_trade_no=123"}}), "55", false},
        {"status as a number", Value::dictionary({{"resultStatus", 9000}, {"result", "out_trade_no=123"}}), "", false},
        {"not a dictionary", Value("9000"), "55", false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty store and log; lastPayOid is set only when the case gives
        // one.
        store.removeUserInfo();
        if (*c.lastPayOid)
            store.setUserObject(c.lastPayOid, "lastPayOid");
        log.clear();
        AlipayHandle::checkCallback(c.result);
        EXPECT_EQ(log.posts.size(), c.posted ? 1u : 0u) << c.name;
        if (c.posted) {
            EXPECT_EQ(log.posts.back().userInfo, Value(Value::Dictionary{})) << c.name;
        }
    }

    // A payment the app starts in the wallet is checked the same way when the wallet answers it.
    AlipayClient::shared().reset();
    log.clear();
    AlipayHandle::callAliPay("partner=1&sign=x");
    // The order string is handed to the wallet client unchanged, with "corvelpay" as the second
    // argument.
    EXPECT_EQ(AlipayClient::shared().calls(),
              (std::vector<RecordedCall>{{"startPayment", {"partner=1&sign=x", "corvelpay"}}}));
    AlipayClient::shared().finishPayment(cases[0].result);
    // The wallet's answer is checked like checkCallback. The success post can arrive later, hence
    // the wait.
    EXPECT_TRUE(log.waitFor("AlipayPaySuccessNotification"));
    AlipayClient::shared().reset();

    // The id is the leading digits, up to the underscore; text starting with a non-digit, or empty
    // text, gives "".
    EXPECT_EQ(AlipayHandle::getOidFromOutTradeNo("2024001_abc"), "2024001");
    EXPECT_EQ(AlipayHandle::getOidFromOutTradeNo("x2024001"), "");
    EXPECT_EQ(AlipayHandle::getOidFromOutTradeNo(""), "");
}

TEST_F(PaymentTest, OrderIdRequestsRememberTheOrderAndReportTheirFailure)
{
    // The two notification names are matched exactly as spelled here.
    NotificationLog log{"WxPayFailureNotification", "ALipayPayFaulureNotification"};
    WXHandle::callWxPayByOid("88");
    EXPECT_EQ(store.getUserObjectForKey("lastPayOid"), Value("88"));
    // Each ...ByOid call stores its id at once, so 89 overwrites 88.
    AlipayHandle::callAliPayByOid("89");
    EXPECT_EQ(store.getUserObjectForKey("lastPayOid"), Value("89"));
    // Both failures arrive later as notifications, and each carries the same msg dictionary.
    ASSERT_TRUE(log.waitFor("WxPayFailureNotification") && log.waitFor("ALipayPayFaulureNotification"));
    for (const Notification& failure : log.posts)
        EXPECT_EQ(failure.userInfo, Value::dictionary({{"msg", "网络连接失败,请稍后再试"}}));
}

}  // namespace
