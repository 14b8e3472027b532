/*
 * Tests the share sheet and WeChat link sharing under a manually driven clock. The sheet slides
 * in, lays out the friend, timeline and copy buttons, and a background tap takes it away. The
 * sheet buttons send a link with a thumbnail fetched from a local server and shrunk to fit, while
 * a missing or broken picture still shares. A missing WeChat or a copy tap raises an alert, and a
 * repeated show leaves a single sheet. Page-type analytics events are checked, and the app's
 * signed query parameters are stripped from links to its own domains. Each show or tap is followed
 * by settleSheet so the sheet's timed slide and fade finish before the next step.
 */
#include "PageTestFixture.h"

#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"

#include "core/share/ShareInfoModel.h"
#include "core/share/ShareView.h"
#include "core/share/WXHandle.h"
#include "platform/foundation/Clock.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPasteboard.h"
#include "service/SharePictures.h"
#include "support/LoopbackListener.h"
#include "support/Pictures.h"

#include <unistd.h>

namespace {

class ShareSheetTest : public PageTest {
protected:
    // Every test starts with a pinned clock, freshly reset WeChat and analytics clients, an empty
    // pasteboard and two served pictures.
    void SetUp() override
    {
        PageTest::SetUp();
        // With a manual clock, sheet animations and timers move only when advance() moves the
        // clock.
        Clock::setManual(1797037200);
        WeChatClient::shared().reset();
        // The registration counts as one WeChat client call: the copy test expects exactly 1 call,
        // and the friend/timeline test expects 3 (registration plus two shares).
        WeChatClient::shared().registerAppId("wx5c1e0d8a93b27f46");
        AnalyticsClient::shared().reset();
        UIPasteboard::generalPasteboard().setString("");
        // An 800 x 600 photo, too large to send as it is, so thumbnails must be shrunk.
        api.server().serveEverythingUnder("/thumbs/photo.jpg", "image/jpeg", bytesOf(jpegPhoto(800, 600, 60, 0.95)));
        // A body served as image/jpeg that the test expects to yield no thumbnail.
        api.server().serveEverythingUnder("/thumbs/broken.jpg", "image/jpeg", "\xFF\xD8\xFF garbage");
    }
    void TearDown() override
    {
        // Also restores the thumbnail timeout, which MissingOrBrokenThumbnailsStillShare lowers to
        // 0.3 s, and returns to the system clock.
        PageTest::TearDown();
        WeChatClient::shared().reset();
        WXHandle::setThumbnailTimeout(5);
        Clock::setSystem();
    }

    // Copies the raw bytes into a string, so they can be compared with a served body.
    static std::string bytesOf(const Data& data) { return std::string(data.bytes.begin(), data.bytes.end()); }

    // Shows the sheet and lets it slide in.
    void showSheet(const std::string& image)
    {
        ShareView::showShareFrame("清迈古城七日游", "含往返机票", "http://s/p/1", image, "http://s/copy/1");
        settleSheet();
    }
    // Lets the sheet's timed steps (and the work they post) run.
    void settleSheet()
    {
        // drain runs the posted show work, then the two advances complete the slide and the fade,
        // in that order.
        drain();
        advance(ShareView::slideSeconds);
        advance(ShareView::fadeSeconds);
    }
    // Moves the platform clock on and runs what came due.
    static void advance(double seconds)
    {
        // The clock moves first, so runUntilIdle fires every timer that falls due within the span.
        Clock::advance(seconds);
        RunLoop::main().runUntilIdle();
    }

    // The panel's subviews are the buttons in order: 0 friend, 1 timeline, 2 copy. at() throws on
    // a bad index, and the cast gives null for a non-button.
    UIButton* sheetButton(size_t index) { return dynamic_cast<UIButton*>(ShareView::panel()->subviews().at(index).get()); }

    UIAlertView* shownAlert()
    {
        // Only direct subviews of the window are searched; the first alert found is returned.
        for (const auto& view : window->subviews()) {
            if (auto alert = dynamic_cast<UIAlertView*>(view.get()))
                return alert;
        }
        return nullptr;
    }
};

TEST_F(ShareSheetTest, SheetSlidesInOverTheWindowWithItsThreeButtons)
{
    ShareView::showShareFrame("t", "d", "http://s/p/1", "", "http://s/copy/1");
    drain();
    // After drain the mask covers the whole 375 x 667 window.
    ASSERT_EQ(ShareView::mask()->superview(), window.get());
    EXPECT_EQ(ShareView::mask()->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(ShareView::mask()->backgroundColor().alpha, 0) << "clear until the slide has run";
    // Before the slide, the panel sits one window height down (y = 667).
    EXPECT_EQ(ShareView::panel()->frame(), CGRectMake(0, 667, 375, 667));

    advance(ShareView::slideSeconds);
    EXPECT_DOUBLE_EQ(ShareView::mask()->backgroundColor().alpha, 0.8);
    EXPECT_EQ(ShareView::panel()->frame(), CGRectMake(0, 0, 375, 667));

    // Worked layout: bw = 9000/143 ≈ 62.94, gap = 750/13 ≈ 57.69, first = (375 − 188.81 −
    // 115.38)/2 ≈ 35.40. Each button sits at y = 667·166/255 ≈ 434.20 and is bw·138/103 ≈ 84.32
    // high.
    double bw = 375 * 24.0 / 143;
    double gap = 375 * 2.0 / 13;
    double first = (375 - 3 * bw - 2 * gap) / 2;
    const char* images[] = {"wxfriend.png", "wxtimeline.png", "copylink.png"};
    ASSERT_EQ(ShareView::panel()->subviews().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        CGRect frame = sheetButton(i)->frame();
        EXPECT_NEAR(frame.origin.x, first + double(i) * (bw + gap), 1e-9);
        EXPECT_NEAR(frame.origin.y, 667 * 166.0 / 255, 1e-9);
        EXPECT_NEAR(frame.size.width, bw, 1e-9);
        EXPECT_NEAR(frame.size.height, bw * 138.0 / 103, 1e-9);
        EXPECT_EQ(sheetButton(i)->currentBackgroundImage()->name(), images[i]);
        EXPECT_TRUE(sheetButton(i)->currentBackgroundImage()->hasPicture());
    }

    // A tap on the panel beside the buttons takes the sheet away: panel down, then the mask clears
    // and goes.
    ASSERT_NE(SimulatedUser().tapAt(CGPointMake(10, 100)), nullptr);
    // Closing runs in two steps: after the slide the panel is down but the mask remains; only
    // after the fade is the mask removed.
    advance(ShareView::slideSeconds);
    EXPECT_EQ(ShareView::panel()->frame(), CGRectMake(0, 667, 375, 667));
    EXPECT_EQ(ShareView::mask()->superview(), window.get());
    advance(ShareView::fadeSeconds);
    EXPECT_EQ(ShareView::mask()->superview(), nullptr);
}

TEST_F(ShareSheetTest, FriendAndTimelineShareTheSameLinkAndThumbnail)
{
    // The scene value doubles as the button index, so session must be 0 (friend) and timeline 1.
    for (int32_t scene : {WeChatSceneSession, WeChatSceneTimeline}) {
        SCOPED_TRACE(scene);
        showSheet(site("/thumbs/photo.jpg"));
        ASSERT_TRUE(SimulatedUser().tap(sheetButton(size_t(scene))));
        auto request = WeChatClient::shared().lastShareRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->scene, scene);
        EXPECT_FALSE(request->textOnly);
        EXPECT_EQ(request->message.title, "清迈古城七日游");
        EXPECT_EQ(request->message.description, "含往返机票");
        EXPECT_EQ(request->message.mediaObject.webpageUrl, "http://s/p/1");
        // An 800 x 600 photo is squeezed to 400 x 400 before it fits.
        EXPECT_LE(request->message.thumbData.bytes.size(), WXHandle::thumbLimit);
        EXPECT_EQ(request->message.thumbWidth, 400);
        EXPECT_EQ(request->message.thumbHeight, 400);
        EXPECT_TRUE(ImageCodec::decode(request->message.thumbData));

        // The sheet is still up after the tap; only settleSheet takes it down.
        EXPECT_EQ(ShareView::mask()->superview(), window.get()) << "the sheet stays up until the request is out";
        settleSheet();
        EXPECT_EQ(ShareView::mask()->superview(), nullptr);
    }
    // Three calls: the registration in SetUp plus one share per scene.
    EXPECT_EQ(WeChatClient::shared().calls().size(), 3u);
}

TEST_F(ShareSheetTest, MissingOrBrokenThumbnailsStillShare)
{
    // A host that takes the connection and never answers costs the share its thumbnail only.
    LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    // The listener accepts the connection but never replies.
    std::string silent = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x.jpg";
    // With the timeout lowered, the silent host costs 0.3 s before the share goes out without a
    // thumbnail.
    WXHandle::setThumbnailTimeout(0.3);

    // The five cases: no image, a broken body, a path nothing serves, a text that is no address,
    // and the silent host. Each must still send the link with an empty thumbnail and width 0.
    const std::string images[] = {"", site("/thumbs/broken.jpg"), site("/thumbs/missing"), "not an address", silent};
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        EXPECT_TRUE(WXHandle::sendLinkURLTitle("http://s/p/1", "t", "d", image, WeChatSceneSession));
        auto request = WeChatClient::shared().lastShareRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(request->message.thumbData.bytes.empty());
        EXPECT_EQ(request->message.thumbWidth, 0);
        EXPECT_EQ(request->message.mediaObject.webpageUrl, "http://s/p/1");
    }
}

TEST_F(ShareSheetTest, WithoutWeChatTheUserIsToldAndTheSheetStillGoes)
{
    WeChatClient::shared().setInstalled(false);
    showSheet(site("/thumbs/photo.jpg"));
    ASSERT_TRUE(SimulatedUser().tap(sheetButton(0)));
    ASSERT_NE(shownAlert(), nullptr);
    // The alert has an empty title and a single confirm button; no share request is made.
    EXPECT_EQ(shownAlert()->title(), "");
    EXPECT_EQ(shownAlert()->message(), "您还没有安装微信，请先安装微信后再分享");
    EXPECT_EQ(shownAlert()->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(WeChatClient::shared().lastShareRequest(), nullptr);
    settleSheet();
    EXPECT_EQ(ShareView::mask()->superview(), nullptr);
}

TEST_F(ShareSheetTest, CopyLinkPutsTheCopyLinkOnThePasteboard)
{
    showSheet("");
    ASSERT_TRUE(SimulatedUser().tap(sheetButton(2)));
    // The pasteboard receives the copylink argument of showShareFrame.
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "http://s/copy/1");
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), "链接已经复制到剪贴板");
    EXPECT_TRUE(WeChatClient::shared().calls().size() == 1) << "only the registration";
    settleSheet();
    EXPECT_EQ(ShareView::mask()->superview(), nullptr);
    EXPECT_NE(shownAlert(), nullptr) << "the alert stays until it is answered";
}

TEST_F(ShareSheetTest, ASecondShowLeavesNoMaskBehind)
{
    // The first show is drained, so its mask is on the window before the two later shows.
    ShareView::showShareFrame("first", "", "http://s/1", "", "");
    drain();
    auto firstMask = ShareView::mask();
    ShareView::showShareFrame("second", "", "http://s/2", "", "");
    // A second show before the first one's mask has even been added.
    ShareView::showShareFrame("third", "", "http://s/3", "", "");
    settleSheet();
    // After settling, the first mask is gone and exactly one sheet mask remains, holding the third
    // show's info.
    EXPECT_EQ(firstMask->superview(), nullptr);
    // A sheet's mask holds its panel, whose first button is the friend button.
    auto isSheetMask = [](const UIView& view) {
        if (view.subviews().size() != 1 || view.subviews()[0]->subviews().empty())
            return false;
        auto button = dynamic_cast<UIButton*>(view.subviews()[0]->subviews()[0].get());
        return button && button->currentBackgroundImage() && button->currentBackgroundImage()->name() == "wxfriend.png";
    };
    size_t masks = 0;
    for (const auto& view : window->subviews())
        masks += isSheetMask(*view) ? 1 : 0;
    EXPECT_EQ(masks, 1u);
    EXPECT_EQ(ShareView::info()["title"], Value("third"));

    // A background click closes the sheet the same way a tap beside the buttons does.
    ShareView::viewBackGroundClick(nullptr);
    settleSheet();
    EXPECT_EQ(ShareView::mask()->superview(), nullptr);
}

TEST_F(ShareSheetTest, PageShareTapsAreCountedByPageTypeAndNeedALink)
{
    struct Case {
        const char* pageType;
        const char* event;
    };
    // An empty page type and articleDetail count the article event; productDetail counts its own
    // event.
    const Case cases[] = {
        {"", "Corvel_Article_Share_Click"},  // a normal page
        {"articleDetail", "Corvel_Article_Share_Click"},
        {"productDetail", "Corvel_Product_Detail_Share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageType);
        AnalyticsClient::shared().reset();
        auto page = std::make_shared<WebViewController>();
        // setPageType applies through the main queue, so drain before showing the share view.
        page->setPageType(c.pageType);
        drain();
        auto record = std::make_shared<ShareInfoModel>();
        // The page type doubles as a title marker, showing whether this record reached the sheet.
        record->setTitle(c.pageType);
        page->setShareInfo(record);
        page->showShareView();
        // The event is counted even when no link exists.
        EXPECT_EQ(AnalyticsClient::shared().events(), (std::vector<AnalyticsEvent>{{c.event, {}}}));
        EXPECT_NE(ShareView::info()["title"], Value(c.pageType)) << "no link: no sheet";

        record->setOpenUrl("http://s/p/1");
        page->showShareView();
        EXPECT_EQ(ShareView::info()["title"], Value(c.pageType));
        // With a link the sheet shows this record, and the second tap adds a second event.
        EXPECT_EQ(AnalyticsClient::shared().events().size(), 2u);
    }
}

TEST_F(ShareSheetTest, ServicePagesShareTheirPicturesShrunkAsFarAsNeeded)
{
    // The product page offers a large photo: squeezed to 400, 250 and then 150 pixels square.
    auto product = open(site("/Product/index.html?platform=ios&id=10101"),
                        [](WebViewController& p) { return p.shareInfo() != nullptr; });
    ASSERT_TRUE(product->webview()->tapElement("share"));
    // The tap goes through the page's script, so wait until the mask is on the window.
    ASSERT_TRUE(spinUntil([] { return ShareView::mask() && ShareView::mask()->superview(); }));
    settleSheet();
    ASSERT_TRUE(SimulatedUser().tap(sheetButton(1)));
    auto shared = WeChatClient::shared().lastShareRequest();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->scene, WeChatSceneTimeline);
    EXPECT_EQ(shared->message.mediaObject.webpageUrl, product->shareInfo()->openUrl());
    // The large photo is tried at 400, then 250, then 150 pixels square; 150 is the first size at
    // or under thumbLimit.
    EXPECT_EQ(shared->message.thumbWidth, 150);
    EXPECT_EQ(shared->message.thumbHeight, 150);
    EXPECT_LE(shared->message.thumbData.bytes.size(), WXHandle::thumbLimit);
    settleSheet();

    // The article page's small picture goes as it is.
    auto article = openTitled("/Article/index.html?platform=ios&id=1", "旅行攻略");
    ASSERT_TRUE(article->webview()->tapElement("share"));
    ASSERT_TRUE(spinUntil([] { return ShareView::mask() && ShareView::mask()->superview(); }));
    settleSheet();
    ASSERT_TRUE(SimulatedUser().tap(sheetButton(0)));
    shared = WeChatClient::shared().lastShareRequest();
    ASSERT_NE(shared, nullptr);
    // The 120 x 90 article picture is below the limit and is sent byte for byte.
    EXPECT_EQ(shared->message.thumbWidth, 120);
    EXPECT_EQ(shared->message.thumbHeight, 90);
    EXPECT_EQ(bytesOf(shared->message.thumbData), SharePictures::small());
}

// A link that leaves the app never carries what the app signed its pages with (the login ticket,
// the device's identifiers, the signature); everything else the page put in it stays, in order.
TEST_F(ShareSheetTest, LinksToTheServiceLeaveWithoutTheSignedParameters)
{
    // Links on these domains and their subdomains are stripped; the test server's host is included
    // so site() links count.
    AppConfig::setWebDomains({"corvel.com", host});
    const std::string signedPairs = "app_ticket=tk-1001&channel=appstore&cv_timestamp=1797037200000&device_token=dt-9"
                                    "&idfa=6D92078A&platform=ios&sign=0a1b2c&sys_version=16.4&version_num=10304";
    struct Case {
        std::string link;
        std::string shared;
    };
    // Signed names are removed wherever they stand, while other pairs keep their order and the
    // fragment stays. A percent-encoded signed name is removed too, and empty pairs go. When no
    // pair is left, the "?" goes as well. Look-alike names and other hosts are left untouched.
    const Case cases[] = {
        {site("/Product/index.html?id=10101&" + signedPairs), site("/Product/index.html?id=10101")},
        {"http://m.corvel.com/a?platform=ios&b=2&sign=x&a=1#top", "http://m.corvel.com/a?b=2&a=1#top"},
        {"http://corvel.com/x?" + signedPairs, "http://corvel.com/x"},
        {"http://corvel.com/x?" + signedPairs + "#part", "http://corvel.com/x#part"},
        {"http://corvel.com/x?app%5Fticket=tk&&id=1&", "http://corvel.com/x?id=1"},
        {site("/Article/index.html?id=1"), site("/Article/index.html?id=1")},
        // Names that only look like ours are the page's own.
        {"http://corvel.com/x?signature=1&sign_type=md5&app_ticket_hint=2&design=3&sign=9",
         "http://corvel.com/x?signature=1&sign_type=md5&app_ticket_hint=2&design=3"},
        // Other sites' links are theirs, whatever they are named.
        {"http://partner.example/p?sign=abc&app_ticket=t&platform=web", "http://partner.example/p?sign=abc&app_ticket=t&platform=web"},
        {"http://partner.example/corvel.com?sign=abc", "http://partner.example/corvel.com?sign=abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The link is passed as both url and copylink; both stored values and the WeChat request
        // must hold the stripped form.
        ShareView::showShareFrame("t", "d", c.link, "", c.link);
        settleSheet();
        EXPECT_EQ(ShareView::info()["url"], Value(c.shared));
        EXPECT_EQ(ShareView::info()["copylink"], Value(c.shared));
        ASSERT_TRUE(SimulatedUser().tap(sheetButton(0)));
        ASSERT_NE(WeChatClient::shared().lastShareRequest(), nullptr);
        EXPECT_EQ(WeChatClient::shared().lastShareRequest()->message.mediaObject.webpageUrl, c.shared);
        settleSheet();
    }
}

// Logged in, a page opened with the signed address hands that address over, through the bar's
// share button and through its own: neither road lets the ticket out.
TEST_F(ShareSheetTest, ALoggedInUsersProductPageSharesItsPlainAddress)
{
    // With a stored ticket, formatUrl signs the page's address, as the next check confirms.
    StorageCenter::sharedInstance().setUserObject(Value("tk-1001"), "appTicket");
    auto product = open(CommonFunction::formatUrl(AppConfig::mobileWebHost(), "/Product/index.html",
                                                  Value::dictionary({{"id", "10101"}})),
                        [](WebViewController& p) { return !p.rightNavigationButtonFunc().empty(); });
    ASSERT_NE(product->webview()->request().url.find("app_ticket=tk-1001"), std::string::npos);

    // The page shares its own signed address plus a fragment; the stripped result keeps the
    // fragment.
    product->jsContext()->evaluateScript("cvapi.shareUrlTitleDescImage('分享', location.href + '#intro', 't', 'd', '')");
    drain();
    auto shareButton = dynamic_cast<UIButton*>(product->navigationItem().rightBarButtonItem()->customView().get());
    ASSERT_TRUE(shareButton && shareButton->currentBackgroundImage()->name() == "shareIcon");
    ASSERT_TRUE(SimulatedUser().tapRightBarItem());
    settleSheet();
    ASSERT_TRUE(SimulatedUser().tap(sheetButton(0)));
    ASSERT_NE(WeChatClient::shared().lastShareRequest(), nullptr);
    EXPECT_EQ(WeChatClient::shared().lastShareRequest()->message.mediaObject.webpageUrl,
              site("/Product/index.html?id=10101#intro"));
    settleSheet();

    ASSERT_TRUE(product->webview()->tapElement("share"));
    // Waits until the page's own share button replaces the sheet info left by the bar's share.
    ASSERT_TRUE(spinUntil([] { return ShareView::info()["title"] != Value("t"); }));
    settleSheet();
    // The copy button must also place the unsigned address on the pasteboard.
    ASSERT_TRUE(SimulatedUser().tap(sheetButton(2)));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), site("/Product/index.html?id=10101"));
}

}  // namespace
