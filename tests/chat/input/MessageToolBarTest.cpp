#include "chat/ChatViewTestSupport.h"

#include "chat/input/ChatBarMoreView.h"
#include "chat/input/FaceView.h"
#include "chat/input/MessageToolBar.h"

namespace {

class RecordingBarDelegate : public MessageToolBarDelegate {
public:
    void didChangeFrameToHeight(double toHeight) override { heights.push_back(toHeight); }
    void inputTextViewWillBeginEditing(PlaceholderTextView*) override { ++willBeginEditing; }
    void didSendText(const std::string& text) override { sent.push_back(text); }
    std::vector<double> heights;
    std::vector<std::string> sent;
    int willBeginEditing = 0;
};

// A chat screen's bar: 375 wide at the bottom of a 667-high view, with the screen's own more panel.
class MessageToolBarTest : public ChatViewTest {
protected:
    void SetUp() override
    {
        ChatViewTest::SetUp();
        bar = std::make_shared<MessageToolBar>(CGRectMake(0, 667 - 46, 375, 46));
        bar->setDelegate(delegate);
        bar->setMoreView(std::make_shared<ChatBarMoreView>(CGRectMake(0, 46, 375, 80), 0));
        screen->view()->addSubview(bar);
    }

    // The heights reported since the last call.
    std::vector<double> takeHeights() { return std::exchange(delegate->heights, {}); }
    double bottom() const { return bar->frame().maxY(); }
    const std::string& text() const { return bar->inputTextView()->text(); }

    std::shared_ptr<RecordingBarDelegate> delegate = std::make_shared<RecordingBarDelegate>();
    std::shared_ptr<MessageToolBar> bar;
};

} // namespace

TEST_F(MessageToolBarTest, JoiningTheScreenBuildsTheToolRow)
{
    EXPECT_EQ(bar->frame(), CGRectMake(0, 621, 375, 46));
    EXPECT_EQ(bar->moreButton()->frame(), CGRectMake(331, 5, 36, 36));
    EXPECT_EQ(bar->faceButton()->frame(), CGRectMake(287, 5, 36, 36));
    EXPECT_EQ(bar->inputTextView()->frame(), CGRectMake(35, 5, 242, 36));
    EXPECT_EQ(bar->previousTextViewContentHeight(), 36);
    EXPECT_EQ(bar->inputTextView()->returnKeyType(), UIReturnKeyType::Send);
    EXPECT_EQ(bar->styleChangeButton()->superview(), nullptr);  // recording cannot be reached
    EXPECT_EQ(bar->recordButton(), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<FaceView>(bar->faceView()));
    EXPECT_EQ(bar->faceView()->frame().height(), 200);
    EXPECT_EQ(bar->activityButtomView(), nullptr);

    // Joining another superview keeps the one input and its text.
    auto input = bar->inputTextView();
    input->setText("草稿");
    auto elsewhere = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    elsewhere->addSubview(bar);
    EXPECT_EQ(bar->inputTextView(), input);
    EXPECT_EQ(bar->toolbarView()->subviews().size(), 4u);  // background, more, emoji, input
    EXPECT_EQ(input->text(), "草稿");

        // Never lower than the resting height, at creation or later.
    EXPECT_EQ(MessageToolBar(CGRectMake(0, 0, 320, 10)).frame().height(), 46);
    bar->setFrame(CGRectMake(0, 700, 375, 20));
    EXPECT_EQ(bar->frame().height(), 46);
    bar->setMaxTextInputViewHeight(300);
    EXPECT_EQ(bar->maxTextInputViewHeight(), 200);
}

TEST_F(MessageToolBarTest, BottomAreasChangeTheHeightAndEachChangeIsReportedOnce)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<double> heights;
        UIView* panel;
    };
    const Step steps[] = {
        {"tap into the input", [&] { user.tap(bar->inputTextView().get()); }, {262}, nullptr},
        // The keyboard leaves first, then the panel opens: two changes.
        {"emoji", [&] { user.tap(bar->faceButton().get()); }, {46, 246}, bar->faceView().get()},
        {"more", [&] { user.tap(bar->moreButton().get()); }, {126}, bar->moreView().get()},
        {"more again: the keyboard", [&] { user.tap(bar->moreButton().get()); }, {262}, nullptr},
        {"a taller keyboard", [&] { UIKeyboard::shared().show(250); }, {296}, nullptr},
        {"close", [&] { bar->endEditing(true); }, {46}, nullptr},
        {"close again: nothing", [&] { bar->endEditing(true); }, {}, nullptr},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(takeHeights(), step.heights) << step.what;
        EXPECT_EQ(bar->activityButtomView().get(), step.panel) << step.what;
        EXPECT_EQ(bottom(), 667) << step.what;
        if (step.panel) {
            EXPECT_EQ(step.panel->superview(), bar.get()) << step.what;
            EXPECT_EQ(step.panel->frame().minY(), 46) << step.what;
        }
    }
    EXPECT_EQ(bar->faceView()->superview(), nullptr);
    EXPECT_EQ(bar->moreView()->superview(), nullptr);
    EXPECT_FALSE(bar->faceButton()->isSelected() || bar->moreButton()->isSelected());
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
}

TEST_F(MessageToolBarTest, APanelButtonShowsTheKeyboardPictureWhileItsPanelIsOpen)
{
    user.tap(bar->faceButton().get());
    EXPECT_TRUE(bar->faceButton()->isSelected());
    user.tap(bar->moreButton().get());
    EXPECT_FALSE(bar->faceButton()->isSelected());
    EXPECT_TRUE(bar->moreButton()->isSelected());
    EXPECT_EQ(takeHeights(), (std::vector<double>{246, 126}));

    // Tapping into the input deselects the buttons and asks the delegate first.
    user.tap(bar->inputTextView().get());
    EXPECT_FALSE(bar->moreButton()->isSelected());
    EXPECT_EQ(delegate->willBeginEditing, 1);
    EXPECT_EQ(bar->activityButtomView(), nullptr);
}

TEST_F(MessageToolBarTest, TheInputGrowsUpToItsCapAndShrinksAfterSending)
{
    user.tap(bar->inputTextView().get());
    takeHeights();
    // 242 − 10 points of line: 29 narrow characters of 8 points fit a line.
    user.typeText(std::string(29, 'a'));
    EXPECT_EQ(takeHeights(), std::vector<double>{});
    user.typeText("b");
    EXPECT_EQ(takeHeights(), (std::vector<double>{262 + 19}));  // two lines: 39 + 16 = 55
    EXPECT_EQ(bar->toolbarView()->frame().height(), 46 + 19);
    EXPECT_EQ(bar->inputTextView()->frame().height(), 55);
    EXPECT_EQ(bottom(), 667);

    // Far more text stops at 200 points: the tool row is then 210 high.
    user.typeText(std::string(29 * 20, 'c'));
    EXPECT_EQ(bar->previousTextViewContentHeight(), 200);
    EXPECT_EQ(bar->toolbarView()->frame().height(), 210);
    EXPECT_EQ(bar->frame().height(), 210 + 216);
    EXPECT_EQ(bottom(), 667);
    takeHeights();

    // Send hands over the whole text and shrinks the row back; the keyboard stays.
    std::string typed = text();
    EXPECT_TRUE(user.pressSend());
    EXPECT_EQ(delegate->sent, std::vector<std::string>{typed});
    EXPECT_EQ(text(), "");
    EXPECT_EQ(takeHeights(), std::vector<double>{46 + 216});
    EXPECT_EQ(bar->inputTextView()->frame().height(), 36);

    // A lower cap stops the growth there.
    bar->setMaxTextInputViewHeight(100);
    user.typeText(std::string(29 * 20, 'd'));
    EXPECT_EQ(bar->inputTextView()->frame().height(), 100);
}

TEST_F(MessageToolBarTest, SendTakesNoEmptyTextAndSendsSpacesAsTheyAre)
{
    user.tap(bar->inputTextView().get());
    // The Send key is disabled while the text is empty; the panel's send key does nothing.
    EXPECT_FALSE(user.pressSend());
    bar->sendFace();
    EXPECT_TRUE(delegate->sent.empty());

    user.typeText("   ");
    EXPECT_TRUE(user.pressSend());
    user.typeText("再见");
    bar->sendFace();
    EXPECT_EQ(delegate->sent, (std::vector<std::string>{"   ", "再见"}));
    EXPECT_EQ(text(), "");

    // Without a delegate the Send key does nothing and the text stays; no line break is typed.
    bar->setDelegate({});
    user.typeText("留着");
    user.pressSend();
    bar->sendFace();
    EXPECT_EQ(text(), "留着");
}

TEST_F(MessageToolBarTest, TheEmojiPanelTypesAndDeletesWholeFaces)
{
    auto* faces = dynamic_cast<FaceView*>(bar->faceView().get());
    ASSERT_TRUE(faces);
    struct Step {
        std::function<void()> act;
        std::string text;
    };
    const std::string smile = "\xF0\x9F\x98\x8A";       // 😊, a face of the panel
    const std::string grin = "\xF0\x9F\x98\x80";        // 😀, a face that is not
    const Step steps[] = {
        {[&] { faces->selectedFacialView(smile); }, smile},
        {[&] { bar->selectedFacialView("a", false); }, smile + "a"},
        {[&] { faces->deleteSelected(""); }, smile},
        {[&] { faces->deleteSelected(""); }, ""},
        {[&] { faces->deleteSelected(""); }, ""},  // nothing to delete
        {[&] { bar->selectedFacialView("x" + grin, false); }, "x" + grin},
        {[&] { faces->deleteSelected(""); }, "x"},  // the whole character, never half of it
        {[&] { bar->selectedFacialView("", false); }, ""},  // an empty face counts as the delete key
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(text(), step.text);
    }
    EXPECT_TRUE(delegate->heights.empty());

    // The delete key takes one whole character as a person sees it, however many code points.
    const std::pair<std::string, std::string> deletes[] = {
        {"中🇨🇳", "中"},                        // a flag: two regional indicators
        {"x👨‍👩‍👧", "x"},                       // a family: people joined by zero-width joiners
        {"ok👍🏽", "ok"},                       // a skin tone modifier
        {"1️⃣", ""},                             // a keycap: digit, variation selector, enclosing mark
        {"cafe\u0301", "caf"},                  // a letter with a combining accent
        {"a\xFF", "a"},                         // a stray byte goes alone
    };
    for (const auto& [before, after] : deletes) {
        bar->inputTextView()->setText(before);
        faces->deleteSelected("");
        EXPECT_EQ(text(), after) << before;
    }
}
