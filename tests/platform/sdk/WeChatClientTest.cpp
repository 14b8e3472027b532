/*
 * Tests the shared WeChatClient: it turns return URLs into pay, share or login responses for a
 * handler, rejects odd URLs, records calls and the installed flag, and keeps the last share and
 * pay requests. KeepingHandler stores how many responses arrived and what the last one carried,
 * telling the kinds apart by dynamic_cast. The fixture resets the singleton and registers one app
 * id, which is the scheme a return URL must carry. The URL that payReturnUrl builds for the last
 * pay request is read back as the end of that payment.
 */
#include "platform/sdk/WeChatClient.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class KeepingHandler : public WeChatHandler {
public:
    void onResponse(const WeChatResponse& response) override
    {
        ++count;
        resultCode = response.resultCode;
        // Pay is checked first; only these three types set kind, so any other response leaves it
        // empty.
        if (auto pay = dynamic_cast<const WeChatPayResponse*>(&response)) {
            kind = "pay";
            detail = pay->returnKey;
        } else if (dynamic_cast<const WeChatShareResponse*>(&response)) {
            kind = "share";
        } else if (auto login = dynamic_cast<const WeChatLoginResponse*>(&response)) {
            kind = "login";
            // Code and state are joined with '|', e.g. C0DE|s&t.
            detail = login->code + "|" + login->state;
        }
    }

    int count = 0;
    // Starts at -100 so a test can tell "no response" apart from code 0.
    int resultCode = -100;
    std::string kind;
    std::string detail;
};

class WeChatClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.reset();
        client.registerAppId("wx0123456789abcdef");
    }
    void TearDown() override { client.reset(); }

    WeChatClient& client = WeChatClient::shared();
};

TEST_F(WeChatClientTest, ReturnUrlsBecomeResponsesOfTheirKind)
{
    struct Case {
        std::string url;
        std::string kind;
        int resultCode;
        std::string detail;
    };
    // The host picks the kind: pay, platformId=wechat for share, oauth for login. Case of scheme
    // and host is ignored, the slash before '?' is optional, values are percent-decoded, and when
    // ret appears twice the first one, 0, counts.
    const Case cases[] = {
        {"wx0123456789abcdef://pay/?returnKey=&ret=0", "pay", 0, ""},
        {"wx0123456789abcdef://pay/?returnKey=k%20y&ret=-2", "pay", -2, "k y"},
        {"WX0123456789ABCDEF://PAY/?ret=-1", "pay", -1, ""},
        {"wx0123456789abcdef://pay?ret=0&ret=5", "pay", 0, ""},
        {"wx0123456789abcdef://platformId=wechat/?ret=0", "share", 0, ""},
        {"wx0123456789abcdef://oauth/?code=C0DE&state=s%26t&ret=0", "login", 0, "C0DE|s&t"},
    };
    for (const Case& c : cases) {
        KeepingHandler handler;
        EXPECT_TRUE(client.handleReturnUrl(c.url, &handler)) << c.url;
        EXPECT_EQ(handler.count, 1) << c.url;
        EXPECT_EQ(handler.kind, c.kind) << c.url;
        EXPECT_EQ(handler.resultCode, c.resultCode) << c.url;
        EXPECT_EQ(handler.detail, c.detail) << c.url;
    }
}

TEST_F(WeChatClientTest, OddUrlsAreNotHandledAndReachNoHandler)
{
    // Each URL breaks one rule: no host, no query, no ret, an empty, non-decimal or
    // out-of-int-range ret, a bad percent escape, an unknown host, no '?', another app id or
    // scheme, or stray text after ret such as a space, two '#' or a NUL.
    const std::string odd[] = {
        "",
        "not a url",
        "wx0123456789abcdef://",
        "wx0123456789abcdef://pay",
        "wx0123456789abcdef://pay/?returnKey=abc",
        "wx0123456789abcdef://pay/?ret=",
        "wx0123456789abcdef://pay/?ret=zero",
        "wx0123456789abcdef://pay/?ret=0x1",
        "wx0123456789abcdef://pay/?ret=99999999999999999999",
        "wx0123456789abcdef://pay/?ret=%",
        "wx0123456789abcdef://safepay/?ret=0",
        "wx0123456789abcdef://oauth/ret=0",
        "wxffffffffffffffff://pay/?ret=0",
        "corvel://pay/?ret=0",
        "wx0123456789abcdef://pay/?ret=0 with space",
        "wx0123456789abcdef://pay/?ret=0#frag#ment",
        std::string("wx0123456789abcdef://pay/?ret=0\0", 32),
    };
    for (const std::string& url : odd) {
        KeepingHandler handler;
        EXPECT_FALSE(client.handleReturnUrl(url, &handler)) << url;
        EXPECT_EQ(handler.count, 0) << url;
    }
}

TEST_F(WeChatClientTest, NothingIsHandledBeforeRegistrationAndANullHandlerIsAllowed)
{
    // A second reset clears the app id that SetUp registered, so no scheme matches.
    client.reset();
    KeepingHandler handler;
    EXPECT_FALSE(client.handleReturnUrl("wx0123456789abcdef://pay/?ret=0", &handler));
    EXPECT_EQ(handler.count, 0);
    EXPECT_EQ(client.appId(), "");

    client.registerAppId("wx0123456789abcdef");
    // A null handler is allowed, and the URL still counts as handled.
    EXPECT_TRUE(client.handleReturnUrl("wx0123456789abcdef://pay/?ret=0", nullptr));
}

TEST_F(WeChatClientTest, RecordsEveryCallAndTheInstalledFlag)
{
    // After reset the client reports itself installed.
    EXPECT_TRUE(client.isInstalled());
    client.setInstalled(false);
    EXPECT_FALSE(client.isInstalled());
    // An unparseable URL is still recorded, while setInstalled and isInstalled are not.
    client.handleReturnUrl("odd", nullptr);

    std::vector<RecordedCall> expected = {
        {"registerAppId", {"wx0123456789abcdef"}},
        {"handleReturnUrl", {"odd"}},
    };
    EXPECT_EQ(client.calls(), expected);
    EXPECT_EQ(client.appId(), "wx0123456789abcdef");
    // reset sets installed back to true and clears the calls.
    client.reset();
    EXPECT_TRUE(client.isInstalled());
    EXPECT_TRUE(client.calls().empty());
}

TEST_F(WeChatClientTest, RequestsAreRecordedWholeAndAnsweredByInstallation)
{
    WeChatShareRequest share;
    share.message.title = "清迈";
    share.message.description = "七日游";
    share.message.mediaObject.webpageUrl = "http://s/1";
    share.message.thumbData = Data{{0xFF, 0xD8, 0xFF, 0x00}};
    share.message.thumbWidth = 100;
    share.message.thumbHeight = 75;
    share.scene = WeChatSceneTimeline;
    EXPECT_TRUE(client.sendRequest(share));

    WeChatPayRequest pay;
    pay.partner = "1900000109";
    pay.prepay = "wx2014 10&27";
    // The largest 32-bit unsigned value, which must come through recording unchanged.
    pay.timestamp = 4294967295u;
    client.setInstalled(false);
    // The failed send is still recorded and still becomes lastPayRequest.
    EXPECT_FALSE(client.sendRequest(pay)) << "not installed";

    std::vector<RecordedCall> calls = client.calls();
    // 3 = registerAppId from SetUp, then the share, then the pay.
    ASSERT_EQ(calls.size(), 3u);
    const Value& recordedShare = calls[1].arguments.at(0);
    EXPECT_EQ(recordedShare["kind"], Value("share"));
    EXPECT_EQ(recordedShare["scene"], Value(1));
    EXPECT_EQ(recordedShare["title"], Value("清迈"));
    EXPECT_EQ(recordedShare["webpageUrl"], Value("http://s/1"));
    EXPECT_EQ(recordedShare["thumbData"], Value(share.message.thumbData));
    EXPECT_EQ(recordedShare["thumbWidth"], Value(100));
    // The recorded key is timeStamp, spelled unlike the field.
    EXPECT_EQ(calls[2].arguments.at(0)["timeStamp"], Value(4294967295u));

    ASSERT_NE(client.lastShareRequest(), nullptr);
    EXPECT_EQ(client.lastShareRequest()->message.description, "七日游");
    ASSERT_NE(client.lastPayRequest(), nullptr);
    EXPECT_EQ(client.lastPayRequest()->partner, "1900000109");

    // The return URL that ends the last payment is one the client reads back as that payment's end.
    KeepingHandler handler;
    // The built URL carries the pay request's prepay as its return key, so the detail comes back
    // as 'wx2014 10&27' with its space and '&' intact.
    EXPECT_TRUE(client.handleReturnUrl(client.payReturnUrl(-2), &handler));
    EXPECT_EQ(handler.kind, "pay");
    EXPECT_EQ(handler.resultCode, -2);
    EXPECT_EQ(handler.detail, "wx2014 10&27");

    client.reset();
    EXPECT_EQ(client.lastPayRequest(), nullptr);
    // With no last pay request, payReturnUrl gives an empty string.
    EXPECT_EQ(client.payReturnUrl(0), "");
}

}  // namespace
