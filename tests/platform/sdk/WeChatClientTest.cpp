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
        if (auto pay = dynamic_cast<const WeChatPayResponse*>(&response)) {
            kind = "pay";
            detail = pay->returnKey;
        } else if (dynamic_cast<const WeChatShareResponse*>(&response)) {
            kind = "share";
        } else if (auto login = dynamic_cast<const WeChatLoginResponse*>(&response)) {
            kind = "login";
            detail = login->code + "|" + login->state;
        }
    }

    int count = 0;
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
    client.reset();
    KeepingHandler handler;
    EXPECT_FALSE(client.handleReturnUrl("wx0123456789abcdef://pay/?ret=0", &handler));
    EXPECT_EQ(handler.count, 0);
    EXPECT_EQ(client.appId(), "");

    client.registerAppId("wx0123456789abcdef");
    EXPECT_TRUE(client.handleReturnUrl("wx0123456789abcdef://pay/?ret=0", nullptr));
}

TEST_F(WeChatClientTest, RecordsEveryCallAndTheInstalledFlag)
{
    EXPECT_TRUE(client.isInstalled());
    client.setInstalled(false);
    EXPECT_FALSE(client.isInstalled());
    client.handleReturnUrl("odd", nullptr);

    std::vector<RecordedCall> expected = {
        {"registerAppId", {"wx0123456789abcdef"}},
        {"handleReturnUrl", {"odd"}},
    };
    EXPECT_EQ(client.calls(), expected);
    EXPECT_EQ(client.appId(), "wx0123456789abcdef");
    client.reset();
    EXPECT_TRUE(client.isInstalled());
    EXPECT_TRUE(client.calls().empty());
}

}  // namespace
