/*
 * Checks text input against the shared keyboard. The fixture shows a Chat screen and records each
 * keyboard will-show and will-hide notification as its name plus the end frame from its userInfo.
 * Tests put fields and text views on the screen, touch them through SimulatedUser to make them
 * first responder, type and press keys. They then read the texts, the delegate records, the
 * responder state and the recorded keyboard events.
 */
#include "UiTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"

namespace {

// A chat-like input: a text view whose delegate sends on the Send key and keeps the rest.
class SendingDelegate : public UITextViewDelegate {
public:
    // Any replacement other than a lone newline is allowed; a newline sends the current text,
    // clears the view and is refused, so no newline lands in it.
    bool textView(UITextView* view, NSRange, const std::string& replacement) override
    {
        if (replacement != "\n")
            return true;
        sent.push_back(view->text());
        view->setText("");
        return false;
    }
    std::vector<std::string> sent;
};

class TextInputTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen = controller("Chat");
        show(screen);
        // One observer token registers for both names, so a single list keeps shows and hides in
        // the order they came.
        for (const auto* name : {&UIKeyboardWillShowNotification, &UIKeyboardWillHideNotification}) {
            NotificationCenter::defaultCenter().addObserver(observer, *name, [this](const Notification& n) {
                keyboardEvents.push_back(n.name + " " + n.userInfo[UIKeyboardFrameEndUserInfoKey].asString());
            });
        }
    }

    std::shared_ptr<RecordingController> screen;
    std::shared_ptr<int> observer = std::make_shared<int>();
    std::vector<std::string> keyboardEvents;
    SimulatedUser user;
};

} // namespace

TEST_F(TextInputTest, TouchingAFieldBringsTheKeyboardAndEndingEditingTakesItAway)
{
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    field->setPlaceholder("目的地");
    screen->view()->addSubview(field);
    EXPECT_TRUE(user.sees("[目的地]"));
    EXPECT_FALSE(user.typeText("x")) << "nothing to type into yet";

    ASSERT_TRUE(user.tap(field.get()));
    EXPECT_TRUE(field->isFirstResponder());
    // A 216-high keyboard at the bottom of the 667-high screen starts at 451.
    EXPECT_EQ(keyboardEvents, (std::vector<std::string>{"UIKeyboardWillShowNotification {{0, 451}, {375, 216}}"}));

    EXPECT_TRUE(user.typeText("上海"));
    // Typing two characters and deleting one leaves the first, so a delete removes a whole
    // multi-byte character.
    EXPECT_TRUE(user.deleteBackward());
    EXPECT_EQ(field->text(), "上");

    EXPECT_TRUE(screen->view()->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
    // The hide notice's end frame lies just below the screen, at y 667.
    EXPECT_EQ(keyboardEvents.back(), "UIKeyboardWillHideNotification {{0, 667}, {375, 216}}");
}

TEST_F(TextInputTest, TheSendKeyReachesTheDelegateOfTheInputInUse)
{
    auto input = std::make_shared<UITextView>(CGRectMake(10, 600, 300, 36));
    input->setReturnKeyType(UIReturnKeyType::Send);
    auto delegate = std::make_shared<SendingDelegate>();
    input->setDelegate(delegate);
    screen->view()->addSubview(input);
    ASSERT_TRUE(user.tap(input.get()));
    EXPECT_TRUE(user.typeText("你好[:D]"));
    // The delegate stores the text before it clears it, so sent holds what was typed and the view
    // ends up empty.
    EXPECT_TRUE(user.pressSend());
    EXPECT_EQ(delegate->sent, (std::vector<std::string>{"你好[:D]"}));
    EXPECT_EQ(input->text(), "");

    // Moving to another input keeps the keyboard up without hiding it in between.
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    bool returned = false;
    // Sets the captured flag and returns true, so the test can see that the Send press on the
    // field reached textFieldShouldReturn.
    struct FieldDelegate : UITextFieldDelegate {
        explicit FieldDelegate(bool& flag) : flag(flag) {}
        bool textFieldShouldReturn(UITextField*) override { return flag = true; }
        bool& flag;
    };
    auto fieldDelegate = std::make_shared<FieldDelegate>(returned);
    field->setDelegate(fieldDelegate);
    screen->view()->addSubview(field);
    keyboardEvents.clear();
    ASSERT_TRUE(user.tap(field.get()));
    // No events: the keyboard stays up while first responder moves from the text view to the
    // field.
    EXPECT_TRUE(keyboardEvents.empty());
    EXPECT_TRUE(user.pressSend());
    EXPECT_TRUE(returned);
}

TEST_F(TextInputTest, TheContentHeightOfATextViewFollowsItsLines)
{
    auto input = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 36));
    input->setFont(UIFont::systemFontOfSize(10));
    double oneLine = input->contentSize().height;
    EXPECT_EQ(oneLine, 28);  // 12 for the line, 8 above and below
    input->setText("a\nb");
    // Two lines: 2 × 12 + 8 + 8 = 40.
    EXPECT_EQ(input->contentSize().height, 40);
    input->setText("");
    // Empty text still measures as one line, the same 28.
    EXPECT_EQ(input->contentSize().height, oneLine);
}

TEST_F(TextInputTest, TheUserCanShowAndHideTheKeyboardWithAHeight)
{
    // A keyboard of 258 at the bottom sits at 667 - 258 = 409.
    user.showKeyboard(258);
    EXPECT_EQ(UIKeyboard::shared().frame(), CGRectMake(0, 409, 375, 258));
    EXPECT_TRUE(user.sees("keyboard (258 points)"));
    user.hideKeyboard();
    // The second hide, with the keyboard already down, posts nothing, so one show and one hide
    // make the 2 events.
    user.hideKeyboard();
    EXPECT_EQ(keyboardEvents.size(), 2u);
}

TEST_F(TextInputTest, AnInputThatLeavesTheWindowOrGoesTakesTheKeyboardWithIt)
{
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    screen->view()->addSubview(field);
    ASSERT_TRUE(user.tap(field.get()));
    // Taking the first responder out of its superview resigns it and drops the keyboard.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::shared().isVisible());

    auto input = std::make_shared<UITextView>(CGRectMake(10, 600, 300, 36));
    screen->view()->addSubview(input);
    ASSERT_TRUE(user.tap(input.get()));
    input->removeFromSuperview();
    // Becoming first responder works even outside a window; after the last reference is released,
    // the checks below find no visible keyboard and no current first responder.
    ASSERT_TRUE(input->becomeFirstResponder()) << "an input may also take the keyboard outside a window";
    input.reset();
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}
