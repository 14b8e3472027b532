/*
 * Tests that a page screen's back button follows the rule a page files through
 * cvapi.setBackCurrentTargetMsg: it goes back in the web history, closes the screen, stays, or
 * puts another page in its place, in some cases only after an alert is confirmed. Each table case
 * opens a screen with a history, sets a rule, taps back, answers any alert and checks the
 * navigation stack and the width of the left bar area. Every case then resets the stack to the
 * root and drains the main loop, so the next case starts from the same state.
 */
#include "PageTestFixture.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"

#include <optional>

namespace {

// What a back tap ends in: a step back in the page's history, the screen popped to the root,
// nothing changed, or a new screen in place of the shown one.
enum class Outcome { HistoryBack, Closed, Stayed, Replaced };

class BackRuleTest : public PageTest {
protected:
    // A page screen that has gone from the user centre to the account page, so that it can go back
    // in its history.
    std::shared_ptr<WebViewController> openTwoPages()
    {
        // The account link is tapped so that the web view has one page to go back to; titled waits
        // until the new title shows.
        auto page = openTitled("/Ucenter/index.html?platform=ios", "我的");
        EXPECT_TRUE(page->webview()->tapElement("account"));
        EXPECT_TRUE(titled(*page, "账户设置"));
        return page;
    }

    // The arguments are spliced in as script text, so a case can pass expressions such as
    // location.href; an empty string calls the function with no arguments at all.
    void setRule(WebViewController& page, const std::string& arguments)
    {
        page.jsContext()->evaluateScript("cvapi.setBackCurrentTargetMsg(" + arguments + ")");
    }

    bool tapBack(WebViewController& page)
    {
        return SimulatedUser().tap(page.backButton().get());
    }

    // Null both when nothing is presented and when the presented screen is not an alert.
    UIAlertController* alert() const { return dynamic_cast<UIAlertController*>(navigation->presentedViewController().get()); }

    // The cases expect 35 while only the back button shows, and 78 once a step back in the history
    // has also shown the close button.
    double leftAreaWidth(WebViewController& page) { return page.leftNavigationView()->frame().width(); }
};

TEST_F(BackRuleTest, BackTapFollowsTheRuleOfTheShownPage)
{
    struct Case {
        std::string name;
        std::optional<std::string> arguments;  // of setBackCurrentTargetMsg; none sets no rule
        std::string confirm;    // the alert's button to choose, "" when no alert is expected
        Outcome outcome;
    };
    const std::string userCentre = site("/Ucenter/index.html?platform=ios");
    // From the table: type 1 closes unless a target is given, and type 2 replaces the screen with
    // the target page; the type may also come as text. An unknown type, or one that is no number,
    // falls back to a step back in the history.
    const Case cases[] = {
        {"no rule", std::nullopt, "", Outcome::HistoryBack},
        {"close", "1, location.href, '', ''", "", Outcome::Closed},
        {"close with a target", "1, location.href, 'http://elsewhere/', ''", "", Outcome::Stayed},
        {"close confirmed", "1, location.href, '', '确定要离开吗？'", "确定", Outcome::Closed},
        {"close cancelled", "1, location.href, '', '确定要离开吗？'", "取消", Outcome::Stayed},
        {"replace", "2, location.href, '" + userCentre + "', ''", "", Outcome::Replaced},
        {"replace with the type as text", "'2', location.href, '" + userCentre + "', ''", "", Outcome::Replaced},
        {"replace confirmed", "2, location.href, '" + userCentre + "', '离开本页？'", "确定", Outcome::Replaced},
        {"replace cancelled", "2, location.href, '" + userCentre + "', '离开本页？'", "取消", Outcome::Stayed},
        {"unknown type", "3, location.href, '', ''", "", Outcome::HistoryBack},
        {"type that is no number", "'abc', location.href, '', ''", "", Outcome::HistoryBack},
        {"type and texts left out", "", "", Outcome::HistoryBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = openTwoPages();
        if (c.arguments)
            setRule(*page, *c.arguments);
        ASSERT_EQ(leftAreaWidth(*page), 35);

        ASSERT_TRUE(tapBack(*page));
        if (!c.confirm.empty()) {
            ASSERT_NE(alert(), nullptr);
            // The table uses two alert texts, and the expected one is picked by which of them the
            // case's arguments contain.
            EXPECT_EQ(alert()->message(), c.arguments->find("离开本页") != std::string::npos ? "离开本页？" : "确定要离开吗？");
            EXPECT_EQ(navigation->topViewController(), page) << "nothing happens before the choice";
            ASSERT_TRUE(alert()->chooseAction(c.confirm));
        } else {
            EXPECT_EQ(alert(), nullptr);
        }

        switch (c.outcome) {
        case Outcome::HistoryBack:
            EXPECT_TRUE(titled(*page, "我的"));
            EXPECT_EQ(navigation->topViewController(), page);
            EXPECT_EQ(leftAreaWidth(*page), 78) << "going back in the history shows the close button";
            break;
        case Outcome::Closed:
            EXPECT_EQ(navigation->topViewController(), root);
            break;
        case Outcome::Stayed:
            // Drained first, so that work posted by the tap has run before the checks that nothing
            // happened.
            drain();
            EXPECT_EQ(navigation->topViewController(), page);
            EXPECT_EQ(page->title(), "账户设置");
            EXPECT_FALSE(page->webview()->isLoading());
            break;
        case Outcome::Replaced: {
            // Two screens means the replaced page left the stack and was not kept under its
            // replacement.
            ASSERT_EQ(navigation->viewControllers().size(), 2u);
            EXPECT_EQ(navigation->viewControllers().front(), root);
            auto replacement = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
            ASSERT_NE(replacement, nullptr);
            EXPECT_NE(replacement, page);
            EXPECT_EQ(replacement->pageUrl(), userCentre);
            EXPECT_FALSE(replacement->isHideCloseButton());
            EXPECT_TRUE(replacement->hidesBottomBarWhenPushed()) << "as the screen it replaced";
            ASSERT_TRUE(titled(*replacement, "我的"));
            EXPECT_EQ(leftAreaWidth(*replacement), 78);
            break;
        }
        }
        // Resets the stack for the next case; the drain lets the popped screens finish before the
        // next page opens.
        navigation->setViewControllers({root});
        drain();
    }
}

TEST_F(BackRuleTest, PagesSetTheirOwnRules)
{
    // The product page closes at once, although its screen has a history to go back in.
    auto product = openTitled("/Ucenter/index.html?platform=ios", "我的");
    ASSERT_TRUE(product->webview()->tapElement("product"));
    // Waits until the page's own script has filed its rule; a tap before that would only step back
    // in the history.
    ASSERT_TRUE(spinUntil([&] { return product->backActionDictionary().count() == 1; }));
    ASSERT_TRUE(product->webview()->canGoBack());
    ASSERT_TRUE(tapBack(*product));
    EXPECT_EQ(navigation->topViewController(), root);

    // The order page puts the user centre in its place.
    auto order = openTitled("/Order/index?platform=ios", "我的订单");
    ASSERT_TRUE(spinUntil([&] { return order->backActionDictionary().count() == 1; }));
    ASSERT_TRUE(tapBack(*order));
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto userCentre = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    ASSERT_NE(userCentre, order);
    ASSERT_TRUE(titled(*userCentre, "我的"));
    // Leaving the replacement leads to the screen that was below the replaced one.
    ASSERT_TRUE(tapBack(*userCentre));
    EXPECT_EQ(navigation->topViewController(), root);

    // The booking page asks first.
    auto booking = openTitled("/Order/book.html?pid=10101&platform=ios", "填写订单");
    ASSERT_TRUE(spinUntil([&] { return booking->backActionDictionary().count() == 1; }));
    ASSERT_TRUE(tapBack(*booking));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "订单尚未提交，确定要离开吗？");
    ASSERT_TRUE(alert()->chooseAction("确定"));
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(BackRuleTest, RuleIsFiledUnderThePageThatSetItAndKeptPerPage)
{
    auto page = openTwoPages();
    setRule(*page, "1, 'http://given/current', 'http://given/target', '提示'");
    Value rules = page->backActionDictionary();
    ASSERT_EQ(rules.count(), 1u);
    // The rule is filed under the URL the web view requested, not under the currentUrl it names.
    const Value& rule = rules[page->webview()->request().url];
    EXPECT_EQ(rule, Value::dictionary({{"type", "1"}, {"currentUrl", "http://given/current"},
                                       {"targetUrl", "http://given/target"}, {"alertMsg", "提示"}}));

    // A later call for the same page fills the same entry; the low 32 bits of the type are kept.
    setRule(*page, "4294967298");
    rules = page->backActionDictionary();
    ASSERT_EQ(rules.count(), 1u);
    EXPECT_EQ(rules[page->webview()->request().url],
              Value::dictionary({{"type", "2"}, {"currentUrl", ""}, {"targetUrl", ""}, {"alertMsg", ""}}));
}

TEST_F(BackRuleTest, CloseButtonClosesWhateverTheRule)
{
    auto page = openTwoPages();
    setRule(*page, "2, location.href, 'http://elsewhere/', '离开本页？'");
    ASSERT_TRUE(tapBack(*page));
    // Cancelling the alert leaves the page as it is; the close button then closes the screen
    // whatever rule is set.
    ASSERT_TRUE(alert()->chooseAction("取消"));
    page->setCloseButtonHidden(false);
    ASSERT_TRUE(SimulatedUser().tap(page->closeButton().get()));
    EXPECT_EQ(navigation->topViewController(), root);
}

} // namespace
