#include "ChatCellTestSupport.h"

#include "chat/cells/ChatTextBubbleView.h"

namespace {

class ChatTextBubbleViewTest : public ChatViewTest {
protected:
    // A bubble showing `model` on the screen, sized as its cell sizes it.
    std::shared_ptr<ChatTextBubbleView> show(const std::shared_ptr<MessageModel>& model)
    {
        auto bubble = std::make_shared<ChatTextBubbleView>(CGRectMake(50, 100, 0, 0));
        screen->view()->addSubview(bubble);
        bubble->setModel(model);
        bubble->sizeToFit();
        bubble->layoutIfNeeded();
        return bubble;
    }

    // Taps the bubble at a point in its own coordinates.
    void tapAt(const std::shared_ptr<ChatTextBubbleView>& bubble, CGPoint point)
    {
        user.tapAt(bubble->convertPointToView(point, nullptr));
    }

    std::vector<std::string> urlsReached() const
    {
        std::vector<std::string> urls;
        for (const auto& [name, info] : screen->events) {
            if (name == kRouterEventTextURLTapEventName)
                urls.push_back(info["url"].asString());
        }
        return urls;
    }
};

} // namespace

TEST_F(ChatTextBubbleViewTest, SizesFollowTheTextWithin200Points)
{
    struct Case {
        std::string text;
        CGSize size;
        double rowBubbleHeight;
    };
    const std::string thirtyWide = [] {
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "好";
        return text;
    }();
    const Case cases[] = {
        {"你好", {28 + 24, 40}, 17 + 16},            // one short line: at least 40 high, 24 wider
        {thirtyWide, {196 + 24, 51 + 16}, 51 + 16},  // 14 characters a line, three lines
        {"a\nb", {7 + 24, 34 + 16}, 34 + 16},
        {"\xF0\x9F\x98\x8A\xF0\x9F\x98\x8A\xF0\x9F\x98\x8A", {42 + 24, 40}, 17 + 16},  // three emoji, each one em
        {"see www.corvel.cn", {119 + 24, 40}, 17 + 16},
        {"", {24, 40}, 16},
    };
    for (const auto& c : cases) {
        auto model = makeTextModel(c.text, false);
        EXPECT_EQ(show(model)->frame().size, c.size) << c.text;
        EXPECT_EQ(ChatTextBubbleView::heightForBubbleWithObject(model), c.rowBubbleHeight) << c.text;
    }
}

TEST_F(ChatTextBubbleViewTest, LinksAreBlueAndUnderlinedAndTheFirstDetailIsColoured)
{
    auto own = show(makeTextModel("go http://x.cn now", true));
    const auto& text = *own->textLabel()->attributedText();
    EXPECT_EQ(own->textLabel()->textColor(), UIColor::whiteColor());
    EXPECT_EQ(text.attributesAtIndex(3).foregroundColor, UIColor::blueColor());
    EXPECT_EQ(text.attributesAtIndex(13).underline, true);
    EXPECT_EQ(text.attributesAtIndex(14).underline, std::nullopt);
    EXPECT_EQ(own->textLabel()->frame(), CGRectMake(8, 8, own->frame().width() - 21, 24));

    auto model = makeTextModel("行程详情详情", false);
    model->setTalkUrl("http://t.cn/a");
    auto linkMessage = show(model);
    const auto& detail = *linkMessage->textLabel()->attributedText();
    EXPECT_EQ(detail.attributesAtIndex(2).foregroundColor, UIColor::colorWithRed(0.185, 0.624, 0.697, 1.0));
    EXPECT_EQ(detail.attributesAtIndex(3).foregroundColor, UIColor::colorWithRed(0.185, 0.624, 0.697, 1.0));
    EXPECT_EQ(detail.attributesAtIndex(4).foregroundColor, std::nullopt);
    EXPECT_TRUE(linkMessage->urlMatches().empty());
    EXPECT_NE(linkMessage->textLabel()->textColor(), UIColor::whiteColor());

    // An own link message is white throughout, its "详情" too; only its links stand out.
    auto ownModel = makeTextModel("见 x.com 行程详情", true);
    ownModel->setTalkUrl("http://t.cn/a");
    const auto& ownDetail = *show(ownModel)->textLabel()->attributedText();
    for (long index : {0L, 10L, 11L})  // "见", "详", "情"
        EXPECT_EQ(ownDetail.attributesAtIndex(index).foregroundColor, UIColor::whiteColor()) << index;
    EXPECT_EQ(ownDetail.attributesAtIndex(2).foregroundColor, UIColor::blueColor());
}

TEST_F(ChatTextBubbleViewTest, ATapFindsTheLinkUnderTheFinger)
{
    // The other side's text starts 13 points in: character i spans 13 + 7i to 13 + 7i + 7, and the
    // link "http://x.cn" holds characters 3 to 13.
    auto bubble = show(makeTextModel("ab http://x.cn cd", false));
    struct Case {
        const char* where;
        CGPoint point;
        bool link;
    };
    const Case cases[] = {
        {"first character of the link", {34, 12}, true},
        {"last character of the link", {110, 20}, true},
        {"beside the link", {20, 12}, false},
        {"past the end of the line", {134, 12}, false},
        {"below the last line", {40, 29}, false},
        {"in the left margin", {5, 12}, false},
    };
    for (const auto& c : cases) {
        screen->events.clear();
        tapAt(bubble, c.point);
        // Every tap on the other side's text first raises the menu event with the fixed "we".
        ASSERT_FALSE(screen->events.empty()) << c.where;
        EXPECT_EQ(screen->events[0].first, kRouterEventMenuTapEventName) << c.where;
        EXPECT_EQ(screen->events[0].second["url"].asString(), "we");
        EXPECT_EQ(urlsReached(), c.link ? std::vector<std::string>{"http://x.cn"} : std::vector<std::string>{})
            << c.where;
    }
    auto model = screen->events.front().second["message"].asObjectOf<MessageModel>();
    EXPECT_EQ(model, bubble->model());
    // Each tap draws the links again over the model's text: nothing piles up, however often it is tapped.
    size_t runs = bubble->textLabel()->attributedText()->runs().size();
    for (int tap = 0; tap < 5; ++tap)
        tapAt(bubble, {34, 12});
    EXPECT_EQ(bubble->textLabel()->attributedText()->runs().size(), runs);
}

// The points the bubble gives for a link lie over that link's characters, each line it is broken over
// included, and a tap on any of them opens the link whole, written in any script.
TEST_F(ChatTextBubbleViewTest, ThePointsOverALinkAreTheLinksOwnAcrossLines)
{
    auto bubble = show(makeTextModel("请看 https://q.cn/路径/页面/很长很长很长的一段路径 好吗", false));
    ASSERT_EQ(bubble->urlMatches().size(), 1u);
    NSRange link = bubble->urlMatches()[0].range;
    std::vector<CGPoint> points = bubble->pointsOverRange(link);
    ASSERT_EQ(points.size(), size_t(link.length)) << "one point per character: all ASCII or Chinese";
    EXPECT_LT(points.front().y, points.back().y) << "the link is broken over lines";
    for (CGPoint point : points)
        EXPECT_TRUE(ChatTextBubbleView::isIndex(bubble->characterIndexAtPoint(point), link)) << point.x << "," << point.y;
    tapAt(bubble, points.back());
    EXPECT_EQ(urlsReached(), std::vector<std::string>{bubble->urlMatches()[0].URL});
    EXPECT_EQ(urlsReached()[0].rfind("https://q.cn/%E8%B7%AF%E5%BE%84/", 0), 0u) << urlsReached()[0];
    EXPECT_TRUE(bubble->pointsOverRange({1000, 5}).empty()) << "past the text";
}

TEST_F(ChatTextBubbleViewTest, OwnTextsRaiseOnlyLinkTaps)
{
    // Own text starts 8 points in; "详情" of a link message is no link.
    auto model = makeTextModel("see x.com详情", true);
    model->setTalkUrl("http://t.cn/a");
    auto bubble = show(model);
    tapAt(bubble, {10, 12});
    tapAt(bubble, {8 + 7 * 10 + 1, 12});  // on "详"
    EXPECT_TRUE(screen->events.empty());
    tapAt(bubble, {8 + 7 * 4 + 1, 12});
    EXPECT_EQ(urlsReached(), std::vector<std::string>{"http://x.com"});
    EXPECT_EQ(eventNames(*screen), std::vector<std::string>{kRouterEventTextURLTapEventName});
}
