/*
 * Exercises ChatAlertView and ChatTextView on a live window. The fixture makes a plain controller
 * the key window's root so shown views have a place, and TearDown detaches it. Alerts are checked
 * for button order, the arguments their block receives and how long they live. The text view is
 * checked for the placeholder it keeps in the base text while it is empty and not being edited.
 */
#include "chat/views/ChatAlertView.h"
#include "chat/views/ChatTextView.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

namespace {

class ChatViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    void TearDown() override { window->setRootViewController(nullptr); }

    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    SimulatedUser user;
};

} // namespace

TEST_F(ChatViewsTest, AlertReportsTheTappedButtonToItsBlock)
{
    std::vector<long> taps;
    ChatAlertView* tappedAlert = nullptr;
    auto alert = ChatAlertView::showAlertWithTitle(
        "提示", "确定吗?", [&](long index, ChatAlertView* from) { taps.push_back(index), tappedAlert = from; },
        "取消", {"好", "再看看"});
    ASSERT_NE(alert, nullptr);
    // The cancel title takes index 0 and the other titles follow in order, so the second of them
    // is index 2.
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "再看看");
    EXPECT_TRUE(alert->isVisible());

    std::weak_ptr<ChatAlertView> watch = alert;
    ChatAlertView* shown = alert.get();
    // The local pointer is released; only the shown window still holds the alert.
    alert.reset();  // the window keeps it while shown
    ASSERT_TRUE(user.tapText("再看看"));
    EXPECT_EQ(taps, std::vector<long>{2});
    EXPECT_EQ(tappedAlert, shown);
    // The block ran with the alert itself as its second argument, and after dismissal nothing
    // holds the alert any more.
    EXPECT_TRUE(watch.expired()) << "the alert and its block go once dismissed";
}

TEST_F(ChatViewsTest, AlertWithoutButtonsIsNotShown)
{
    bool called = false;
    // With no cancel title and no other titles there is nothing to tap, so no alert is made or
    // shown.
    EXPECT_EQ(ChatAlertView::showAlertWithTitle("t", "m", [&](long, ChatAlertView*) { called = true; }, "", {}),
              nullptr);
    EXPECT_FALSE(user.sees("t"));

    auto noCancel = ChatAlertView::showAlertWithTitle("t", "m", nullptr, "", {"好"});
    ASSERT_NE(noCancel, nullptr);
    // Without a cancel title no button is the cancel button, which is reported as -1.
    EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
    EXPECT_TRUE(user.tapText("好")) << "no block: the tap only closes it";
    EXPECT_FALSE(noCancel->isVisible());
    EXPECT_FALSE(called);
}

TEST_F(ChatViewsTest, TextViewShowsItsPlaceholderOnlyWhileEmptyAndIdle)
{
    auto view = std::make_shared<ChatTextView>(CGRectMake(10, 100, 300, 60));
    screen->view()->addSubview(view);
    view->setTextColor(UIColor::blueColor());
    view->setPlaceholder("说点什么");
    EXPECT_EQ(view->text(), "");
    // UITextView::text() reads the base class's raw text, which holds the placeholder while text()
    // reports empty; the grey colour marks it as a placeholder.
    EXPECT_EQ(view->UITextView::text(), "说点什么");
    EXPECT_EQ(view->textColor(), UIColor::lightGrayColor());

    ASSERT_TRUE(user.tap(view.get()));
    EXPECT_TRUE(view->editing());
    EXPECT_EQ(view->UITextView::text(), "") << "typing begins in an empty field";
    EXPECT_EQ(view->textColor(), UIColor::blueColor());

    view->endEditing(true);
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(view->UITextView::text(), "说点什么") << "nothing typed: the placeholder is back";
    EXPECT_EQ(view->text(), "");

    ASSERT_TRUE(user.tap(view.get()));
    ASSERT_TRUE(user.typeText("你好"));
    view->endEditing(true);
    EXPECT_EQ(view->text(), "你好");
    EXPECT_EQ(view->textColor(), UIColor::blueColor());

    // An empty string is ignored, so setText cannot clear typed text. Text in the content colour
    // counts as real even when it matches the placeholder's words.
    view->setText("");
    EXPECT_EQ(view->text(), "你好") << "an empty text is ignored";
    view->setText("说点什么");
    EXPECT_EQ(view->text(), "说点什么") << "the placeholder's words typed in content colour are real text";
}
