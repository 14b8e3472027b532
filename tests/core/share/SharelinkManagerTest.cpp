/*
 * Drives SharelinkManager and WXHandle against a recording WeChatClient. Answers and requests
 * handed to the shared manager are either posted as a notification or passed to a delegate.
 * WXHandle's share and login calls are checked through the calls and last share request the client
 * records. When the client reports WeChat as not installed, the tests look for the alert shown on
 * the key window. The fixture resets the shared client before and after each test and clears the
 * manager's delegate, since both singletons outlive a test.
 */
#include "core/share/SharelinkManager.h"
#include "core/share/WXHandle.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "support/NotificationLog.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

namespace {

class HeardDelegate : public SharelinkManagerDelegate {
public:
    // Records one tag per callback, the login code included, so a test can check which callbacks
    // ran and in what order.
    void managerDidRecvMessageResponse(const WeChatShareResponse&) override { heard.push_back("share"); }
    void managerDidRecvAuthResponse(const WeChatLoginResponse& response) override
    {
        heard.push_back("login " + response.code);
    }
    void managerDidRecvAddCardResponse(const WeChatAddCardResponse&) override { heard.push_back("card"); }
    void managerDidRecvGetMessageReq(const WeChatGetMessageRequest&) override { heard.push_back("get"); }
    void managerDidRecvShowMessageReq(const WeChatShowMessageRequest&) override { heard.push_back("show"); }
    void managerDidRecvLaunchFromWXReq(const WeChatLaunchRequest&) override { heard.push_back("launch"); }
    std::vector<std::string> heard;
};

class SharelinkManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WeChatClient::shared().reset();
        // The registered id is the appId later found in the login request.
        WeChatClient::shared().registerAppId("wx5c1e0d8a93b27f46");
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        // Shown alerts become subviews of this key, visible window, which is where shownAlert
        // looks.
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The manager is shared across tests, so a delegate left set would hear the next test's
        // answers.
        SharelinkManager::sharedManager().setDelegate({});
        WeChatClient::shared().reset();
    }

    UIAlertView* shownAlert()
    {
        for (const auto& view : window->subviews()) {
            // Returns the first alert among the window's subviews, or null when none was shown.
            if (auto alert = dynamic_cast<UIAlertView*>(view.get()))
                return alert;
        }
        return nullptr;
    }

    std::shared_ptr<UIWindow> window;
};

TEST_F(SharelinkManagerTest, PaySuccessIsPostedAndTheRestGoesToTheDelegateWhenThereIsOne)
{
    SharelinkManager& manager = SharelinkManager::sharedManager();
    NotificationLog log{"WxPaySuccessNotification"};
    WeChatPayResponse pay;
    for (int code : {-2, -1, 1, 0}) {
        pay.resultCode = code;
        manager.onResponse(pay);
    }
    EXPECT_EQ(log.posts.size(), 1u) << "code 0 only";
    EXPECT_TRUE(log.posts[0].userInfo.isNil());

    // Without a delegate the other answers go nowhere, and nothing breaks.
    manager.onResponse(WeChatShareResponse());
    manager.onRequest(WeChatLaunchRequest());

    auto delegate = std::make_shared<HeardDelegate>();
    manager.setDelegate(delegate);
    WeChatLoginResponse login;
    login.code = "C0DE";
    manager.onResponse(WeChatShareResponse());
    manager.onResponse(login);
    manager.onResponse(WeChatAddCardResponse());
    // A pay answer is posted, not passed to the delegate, so posts reaches 2 and heard has no pay
    // entry.
    manager.onResponse(pay);
    manager.onRequest(WeChatGetMessageRequest());
    manager.onRequest(WeChatShowMessageRequest());
    manager.onRequest(WeChatLaunchRequest());
    // A pay request is not passed on, so heard ends at launch.
    manager.onRequest(WeChatPayRequest());
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"share", "login C0DE", "card", "get", "show", "launch"}));
    EXPECT_EQ(log.posts.size(), 2u);

    delegate.reset();
    manager.onResponse(WeChatShareResponse());  // a delegate that has gone is not called
}

TEST_F(SharelinkManagerTest, TextAndLoginRequestsGoToWeChat)
{
    EXPECT_TRUE(WXHandle::sendText("你好", WeChatSceneTimeline));
    auto text = WeChatClient::shared().lastShareRequest();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->textOnly);
    EXPECT_EQ(text->text, "你好");
    EXPECT_EQ(text->scene, WeChatSceneTimeline);

    auto screen = std::make_shared<UIViewController>();
    EXPECT_TRUE(WXHandle::sendAuthRequestScope("snsapi_userinfo", "s1", screen.get()));
    // The login goes out as a client call whose first argument is a dictionary holding scope,
    // state and appId.
    Value login = WeChatClient::shared().calls().back().arguments.at(0);
    EXPECT_EQ(WeChatClient::shared().calls().back().name, "sendLoginRequest");
    EXPECT_EQ(login["scope"], Value("snsapi_userinfo"));
    EXPECT_EQ(login["state"], Value("s1"));
    EXPECT_EQ(login["appId"], Value("wx5c1e0d8a93b27f46"));

    // Not installed: text still goes (no check), login tells the user and goes nowhere.
    WeChatClient::shared().setInstalled(false);
    size_t calls = WeChatClient::shared().calls().size();
    // Text sending skips the installed check, so it still reaches the client and returns the
    // client's answer.
    EXPECT_FALSE(WXHandle::sendText("x", WeChatSceneSession)) << "WeChat's own answer";
    EXPECT_FALSE(WXHandle::sendAuthRequestScope("snsapi_userinfo", "s2", screen.get()));
    // Exactly one more call is recorded: the text, and none for the login.
    EXPECT_EQ(WeChatClient::shared().calls().size(), calls + 1);
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), "您还没有安装微信，请先安装微信");
}

TEST_F(SharelinkManagerTest, ALinkWithTheCallersThumbnailNeedsWeChatLikeTheSheetsShares)
{
    Bitmap thumb = photoBitmap(80, 60, 8);
    EXPECT_TRUE(WXHandle::sendLinkURLTagName("http://s/p/2", "tag", "标题", "描述", thumb, WeChatSceneTimeline));
    auto request = WeChatClient::shared().lastShareRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->textOnly);
    EXPECT_EQ(request->scene, WeChatSceneTimeline);
    EXPECT_EQ(request->message.title, "标题");
    EXPECT_EQ(request->message.description, "描述");
    EXPECT_EQ(request->message.mediaObject.webpageUrl, "http://s/p/2");
    // thumbData holds encoded picture bytes, not raw pixels, so decoding gives the size back.
    std::optional<Bitmap> sent = ImageCodec::decode(request->message.thumbData);
    ASSERT_TRUE(sent.has_value()) << "the thumbnail travels as a picture";
    EXPECT_EQ(sent->width, 80);
    EXPECT_EQ(sent->height, 60);
    EXPECT_EQ(shownAlert(), nullptr);

    WeChatClient::shared().setInstalled(false);
    size_t calls = WeChatClient::shared().calls().size();
    EXPECT_FALSE(WXHandle::sendLinkURLTagName("http://s/p/3", "tag", "t", "d", thumb, WeChatSceneSession));
    // Unlike text sending, a link checks for WeChat first and hands nothing over when it is
    // missing.
    EXPECT_EQ(WeChatClient::shared().calls().size(), calls) << "nothing is handed to WeChat";
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), "");
    EXPECT_EQ(shownAlert()->message(), "您还没有安装微信，请先安装微信后再分享");
    EXPECT_EQ(shownAlert()->buttonTitleAtIndex(0), "确定");
}

}  // namespace
