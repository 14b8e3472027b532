/*
 * Runs the chat screen's input bar: a tool row with the face and more buttons and a text input
 * that grows, above a bottom area taken by the keyboard, the emoji panel or the more panel. The
 * bar's height is always the tool row plus what stands below it. Every change moves the top edge
 * and keeps the bottom edge fixed, and the delegate hears each new height through
 * didChangeFrameToHeight. Keyboard notifications, button taps and text growth all pass through
 * willShowBottomHeight and willShowInputTextViewToHeight. The subviews are built when the bar
 * first gets a superview, and voice recording events are passed to a RecordView, when there is
 * one, and to the delegate.
 */
#include "chat/input/MessageToolBar.h"

#include "chat/input/ChatBarMoreView.h"
#include "chat/input/FaceView.h"
#include "chat/voice/RecordView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The resting height of the bar and of the tool row. withAtLeastRestingHeight also uses it as the
// floor for the bar's height.
constexpr double kToolRowHeight = 46;
// The input's single-line height: the 46-point row less 5 points of padding above and 5 below.
constexpr double kInputMinHeight = 36;
// The upper bound on the input's height. setMaxTextInputViewHeight can lower it but never raise
// it.
constexpr double kInputMaxHeight = 200;
constexpr double kButtonSide = 36;
constexpr double kMorePanelHeight = 80;
constexpr double kFacePanelHeight = 200;
// What the bar leaves of the screen above it however tall the text grows: one row of the list.
constexpr double kListLeastHeight = 60;
// How long the swap between the text input and the record button takes.
constexpr double kSwitchSeconds = 0.2;
// UIViewAnimationOptions: the curve sits in bits 16 and up; begin from the current state is bit 2.
constexpr unsigned kAnimationCurveShift = 16;
// With this option set, a new animation starts from wherever a running one has reached.
constexpr unsigned kBeginFromCurrentState = 1u << 2;

// The tags let buttonAction tell the three buttons apart.
enum ButtonTag : long { kStyleChangeTag = 0, kFaceTag = 1, kMoreTag = 2 };

// A frame 0 tall comes back 46 tall; one 100 tall keeps its height.
CGRect withAtLeastRestingHeight(CGRect frame)
{
    frame.size.height = std::max(frame.size.height, kToolRowHeight);
    return frame;
}

} // namespace

// Creation and lifetime

MessageToolBar::MessageToolBar(CGRect frame) : UIView(withAtLeastRestingHeight(frame))
{
    // Only the background and the tool row are built here. The buttons, the input and the panels
    // wait for setupSubviews.
    setupConfigure();
}

MessageToolBar::~MessageToolBar()
{
    // The observer callback captures this, so it is removed before the bar is destroyed.
    NotificationCenter::defaultCenter().removeObserver(keyboardObservation_.get());
    // The input is cut loose so that it stops reporting to a bar that is going away.
    if (inputTextView_)
        inputTextView_->setDelegate({});
}

void MessageToolBar::setupConfigure()
{
    // atof reads the leading number of the system version, so "7.1" becomes 7.1. The result
    // chooses how getTextViewContentH measures and whether the scroll nudge runs.
    version_ = std::atof(UIDevice::currentDevice().systemVersion().c_str());
    maxTextInputViewHeight_ = kInputMaxHeight;
    // The bar starts with no panel and no keyboard below the tool row.
    activityButtomView_ = nullptr;
    isShowButtomView_ = false;

    backgroundImageView_ = std::make_shared<UIImageView>(bounds());
    backgroundImageView_->setBackgroundColor(UIColor::clearColor());
    backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The 10-point top cap stays fixed while the image stretches as the bar grows.
    backgroundImageView_->setImage(UIImage::imageNamed("messageToolbarBg")->stretchableImageWithLeftCapWidth(0, 10));
    addSubview(backgroundImageView_);

    toolbarView_ = std::make_shared<UIView>();
    toolbarView_->setBackgroundColor(UIColor::clearColor());
    // The tool row starts at the resting height, and willShowInputTextViewToHeight grows it later.
    toolbarView_->setFrame(CGRectMake(0, 0, frame().width(), kToolRowHeight));
    toolbarBackgroundImageView_ = std::make_shared<UIImageView>();
    toolbarBackgroundImageView_->setBackgroundColor(UIColor::clearColor());
    toolbarBackgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    toolbarBackgroundImageView_->setFrame(toolbarView_->bounds());
    toolbarView_->addSubview(toolbarBackgroundImageView_);
    addSubview(toolbarView_);

    // Every keyboard frame change arrives in keyboardWillChangeFrame.
    NotificationCenter::defaultCenter().addObserver(
        keyboardObservation_, UIKeyboardWillChangeFrameNotification,
        [this](const Notification& notification) { keyboardWillChangeFrame(notification); });
}

void MessageToolBar::willMoveToSuperview(UIView* newSuperview)
{
    // Subviews are built only when the bar arrives in a superview; a move to null builds nothing.
    if (newSuperview)
        setupSubviews();
    UIView::willMoveToSuperview(newSuperview);
}

std::shared_ptr<UIButton> MessageToolBar::makeButton(CGRect frame, unsigned autoresizing, const std::string& normal,
                                                     const std::string& highlighted, long tag)
{
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setAutoresizingMask(autoresizing);
    button->setFrame(frame);
    button->setImage(UIImage::imageNamed(normal), UIControlStateNormal);
    if (!highlighted.empty())
        button->setImage(UIImage::imageNamed(highlighted), UIControlStateHighlighted);
    button->setImage(UIImage::imageNamed("chatBar_keyboard"), UIControlStateSelected);
    button->setTag(tag);
    // The bar owns its buttons, so a button never calls a bar that is gone.
    button->addTarget(this, [this](UIControl* sender) { buttonAction(static_cast<UIButton*>(sender)); },
                      UIControlEventTouchUpInside);
    return button;
}

void MessageToolBar::setupSubviews()
{
    // Built once: a bar that moves to another superview keeps its input, its text and its panels.
    if (inputTextView_)
        return;
    double width = bounds().width();
    const unsigned flexibleTop = UIViewAutoresizingFlexibleTopMargin;
    const unsigned flexibleLeftTop = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin;
    // Flexible top margins keep the buttons against the row's bottom edge as the row grows with
    // the text.
    styleChangeButton_ = makeButton(CGRectMake(8, 5, kButtonSide, kButtonSide), flexibleTop, "chatBar_record", "",
                                    kStyleChangeTag);
    // At a width of 320 the more button sits at x 276 and the face button at x 232.
    moreButton_ = makeButton(CGRectMake(width - kButtonSide - 8, 5, kButtonSide, kButtonSide), flexibleLeftTop,
                             "chatBar_more", "chatBar_moreSelected", kMoreTag);
    faceButton_ = makeButton(CGRectMake(width - 2 * (kButtonSide + 8), 5, kButtonSide, kButtonSide), flexibleLeftTop,
                             "chatBar_face", "chatBar_faceSelected", kFaceTag);

    // Room is left for the toggle on the left and the two buttons on the right; the input reaches 15
    // points under the toggle's place, which is empty.
    double inputX = styleChangeButton_->frame().maxX() + 6 - 15;
    // At a width of 320, with the toggle ending at 44, the input starts at x 35 and is 187 wide.
    // It ends at 222, 10 points short of the face button.
    double inputWidth = width - (styleChangeButton_->frame().maxX() + (kButtonSide + 20) + (kButtonSide + 12)) + 15;
    inputTextView_ = std::make_shared<PlaceholderTextView>(CGRectMake(inputX, 5, inputWidth, kInputMinHeight));
    // Flexible height lets the input grow and shrink together with the tool row.
    inputTextView_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    inputTextView_->setScrollEnabled(true);
    inputTextView_->setReturnKeyType(UIReturnKeyType::Send);
    // The Send key is disabled while the input is empty, so the return key cannot send empty text.
    inputTextView_->setEnablesReturnKeyAutomatically(true);
    inputTextView_->setPlaceholder(Bundle::mainBundle().localizedStringForKey("message.toolBar.inputPlaceHolder", ""));
    // The bar is the input's delegate, so begin, end, change and key events come back to the
    // textView methods below.
    inputTextView_->setDelegate(sharedAs<MessageToolBar>());
    inputTextView_->setBackgroundColor(UIColor::clearColor());
    inputTextView_->layer().setBorderColor(UIColor::colorWithWhite(0.8, 1));
    inputTextView_->layer().setBorderWidth(0.65);
    inputTextView_->layer().setCornerRadius(6);
    // The starting measure that willShowInputTextViewToHeight compares each later height against.
    previousTextViewContentHeight_ = getTextViewContentH(inputTextView_.get());
    if (recordButton_)
        recordButton_->setHidden(true);

    // Both panels are built once and reused each time they open.
    if (!moreView_) {
        moreView_ = std::make_shared<ChatBarMoreView>(CGRectMake(0, kToolRowHeight, width, kMorePanelHeight), 1);
        moreView_->setBackgroundColor(UIColor::lightGrayColor());
        moreView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    }
    if (!faceView_) {
        auto faces = FaceView::create(CGRectMake(0, kToolRowHeight, width, kFacePanelHeight));
        // The bar receives faces, deletions and the send key from the emoji panel.
        faces->setDelegate(sharedAs<MessageToolBar>());
        faces->setBackgroundColor(UIColor::lightGrayColor());
        faces->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        faceView_ = faces;
    }

    toolbarView_->addSubview(moreButton_);
    toolbarView_->addSubview(faceButton_);
    toolbarView_->addSubview(inputTextView_);
}

// Geometry and look

void MessageToolBar::setFrame(CGRect frame)
{
    // The floor applies to every frame change, so the bar is never shorter than the tool row.
    UIView::setFrame(withAtLeastRestingHeight(frame));
}

void MessageToolBar::setMaxTextInputViewHeight(double height)
{
    // A requested 300 becomes 200, and a requested 120 stays 120.
    maxTextInputViewHeight_ = std::min(height, kInputMaxHeight);
}

void MessageToolBar::setBackgroundImage(std::shared_ptr<UIImage> image)
{
    backgroundImage_ = std::move(image);
    backgroundImageView_->setImage(backgroundImage_);
}

void MessageToolBar::setToolbarBackgroundImage(std::shared_ptr<UIImage> image)
{
    toolbarBackgroundImage_ = std::move(image);
    toolbarBackgroundImageView_->setImage(toolbarBackgroundImage_);
}

// The bottom area

void MessageToolBar::keyboardWillChangeFrame(const Notification& notification)
{
    const Value& info = notification.userInfo;
    // The keyboard's frames arrive as strings in userInfo and are parsed back into rects.
    CGRect endFrame = CGRectFromString(info[UIKeyboardFrameEndUserInfoKey].asString());
    CGRect beginFrame = CGRectFromString(info[UIKeyboardFrameBeginUserInfoKey].asString());
    double duration = info[UIKeyboardAnimationDurationUserInfoKey].asDouble();
    auto curve = static_cast<unsigned>(info[UIKeyboardAnimationCurveUserInfoKey].asInteger());
    // The curve is shifted into the option bits and the begin-from-current-state bit is added, so
    // the bar moves in step with the keyboard. A curve of 7 gives 7 << 16 | 4.
    animateWithDurationDelayOptions(duration, 0, (curve << kAnimationCurveShift) | kBeginFromCurrentState,
                                    [&] { willShowKeyboardFromFrame(beginFrame, endFrame); });
}

void MessageToolBar::willShowKeyboardFromFrame(CGRect beginFrame, CGRect toFrame)
{
    double screenHeight = UIScreen::mainScreen().bounds().height();
    // A start at the screen's bottom edge means the keyboard is rising. An end there means it is
    // leaving. Anything else is a keyboard already on screen that changes its height.
    if (beginFrame.origin.y == screenHeight) {
        // The keyboard rises from below the screen and takes the place of any open panel.
        willShowBottomHeight(toFrame.height());
        if (activityButtomView_)
            activityButtomView_->removeFromSuperview();
        activityButtomView_ = nullptr;
    } else if (toFrame.origin.y == screenHeight) {
        willShowBottomHeight(0);
    } else {
        willShowBottomHeight(toFrame.height());
    }
}

// A keyboard that was up already (handed on by another input) posts no change: the bar takes its
// place above it all the same.
void MessageToolBar::standOnKeyboard()
{
    const UIKeyboard& keyboard = UIKeyboard::shared();
    // Nothing to do when no keyboard is up, or when the bar already fits it: with a 46-point row
    // and a 216-point keyboard, that is a bar 262 tall.
    if (!keyboard.isVisible() || frame().height() == toolbarView_->frame().height() + keyboard.height())
        return;
    if (activityButtomView_)
        activityButtomView_->removeFromSuperview();
    activityButtomView_ = nullptr;
    willShowBottomHeight(keyboard.height());
}

void MessageToolBar::willShowBottomHeight(double bottomHeight)
{
    CGRect old = frame();
    double toolbarHeight = toolbarView_->frame().height();
    // With nothing shown below the tool row, hiding the bottom area is a no-op, and the delegate
    // is not told.
    if (bottomHeight == 0 && old.height() == toolbarHeight)
        return;
    isShowButtomView_ = bottomHeight != 0;
    double height = toolbarHeight + bottomHeight;
    // Keeps the bottom edge fixed. A bar at y 522 that is 46 tall, with a 216-point keyboard,
    // becomes 262 tall at y 306.
    setFrame(CGRectMake(old.minX(), old.minY() + old.height() - height, old.width(), height));
    if (auto delegate = delegate_.lock())
        delegate->didChangeFrameToHeight(height);
    // What rose below took room from the text, or what went gave it back.
    if (inputTextView_)
        willShowInputTextViewToHeight(getTextViewContentH(inputTextView_.get()));
}

void MessageToolBar::willShowBottomView(const std::shared_ptr<UIView>& bottomView)
{
    // Opening the panel that is already open does nothing.
    if (bottomView && bottomView == activityButtomView_)
        return;
    if (bottomView) {
        // The bar is resized first, then the panel is placed with its top on the tool row's bottom
        // edge.
        willShowBottomHeight(bottomView->frame().height());
        CGRect panel = bottomView->frame();
        panel.origin.y = toolbarView_->frame().maxY();
        bottomView->setFrame(panel);
        addSubview(bottomView);
    } else {
        willShowBottomHeight(0);
    }
    // The old panel is removed after the new one is added; when null is passed, it is simply
    // removed.
    if (activityButtomView_)
        activityButtomView_->removeFromSuperview();
    activityButtomView_ = bottomView;
}

bool MessageToolBar::endEditing(bool force)
{
    // The base call ends editing, and with it the keyboard; then the panel buttons are cleared and
    // any open panel is closed.
    bool result = UIView::endEditing(force);
    if (faceButton_)
        faceButton_->setSelected(false);
    if (moreButton_)
        moreButton_->setSelected(false);
    willShowBottomView(nullptr);
    return result;
}

// Growth of the text input

double MessageToolBar::getTextViewContentH(UITextView* textView) const
{
    // From version 7 on, the height that fits the current size is rounded up; earlier systems use
    // the content size.
    if (version_ >= 7)
        return std::ceil(static_cast<float>(textView->sizeThatFits(textView->frame().size).height));
    return textView->contentSize().height;
}

double MessageToolBar::inputHeightLimit() const
{
    UIView* screen = superview();
    if (!screen)
        return maxTextInputViewHeight_;
    // The height taken below the tool row, by the keyboard or a panel.
    double below = frame().height() - toolbarView_->frame().height();
    // The room left after the bottom area, the row's 10 points of padding and one list row. On a
    // 568 screen with a 216 keyboard that is 568 - 216 - 10 - 60 = 282, which the 200 cap then
    // trims. It is never below 36.
    double room = screen->bounds().height() - below - (kToolRowHeight - kInputMinHeight) - kListLeastHeight;
    return std::max(kInputMinHeight, std::min(maxTextInputViewHeight_, room));
}

void MessageToolBar::willShowInputTextViewToHeight(double toHeight)
{
    // Clamps the measured height: 20 becomes 36, and 250 becomes the limit.
    double height = std::min(std::max(toHeight, kInputMinHeight), inputHeightLimit());
    // An unchanged height moves nothing, and the delegate is not told.
    if (height == previousTextViewContentHeight_)
        return;
    double change = height - previousTextViewContentHeight_;
    CGRect bar = frame();
    // The bar grows upward by the change and keeps its bottom edge.
    setFrame(CGRectMake(bar.minX(), bar.minY() - change, bar.width(), bar.height() + change));
    CGRect row = toolbarView_->frame();
    // The tool row grows by the same amount, and the input, which has a flexible height, follows
    // it.
    toolbarView_->setFrame(CGRectMake(row.minX(), row.minY(), row.width(), row.height() + change));
    if (version_ < 7) {
        // Before version 7, the input is scrolled to centre its content in the new height.
        double offset = (inputTextView_->contentSize().height - inputTextView_->frame().height()) / 2;
        inputTextView_->setContentOffset({0, offset}, true);
    }
    previousTextViewContentHeight_ = height;
    if (auto delegate = delegate_.lock())
        delegate->didChangeFrameToHeight(frame().height());
}

bool MessageToolBar::sendInputText()
{
    auto delegate = delegate_.lock();
    // With no delegate, the text stays in the input and false is returned.
    if (!delegate)
        return false;
    delegate->didSendText(inputTextView_->text());
    // The input is cleared only after the delegate has the text, then shrinks back to its one-line
    // height.
    inputTextView_->setText("");
    willShowInputTextViewToHeight(getTextViewContentH(inputTextView_.get()));
    return true;
}

// Buttons

void MessageToolBar::emojiOrMoreSelected(UIButton* other, const std::shared_ptr<UIView>& panel)
{
    // Only one panel is open at a time, so the other panel's button is cleared.
    other->setSelected(false);
    // Leaving record mode is enough, since the keyboard was already down there; otherwise the
    // keyboard goes down for the panel.
    if (styleChangeButton_->isSelected())
        styleChangeButton_->setSelected(false);
    else
        inputTextView_->resignFirstResponder();
    willShowBottomView(panel);
    // Showing a panel always brings the text input back in place of the record button.
    animateWithDurationDelayOptions(kSwitchSeconds, 0, 0, [this] {
        inputTextView_->setHidden(false);
        if (recordButton_)
            recordButton_->setHidden(true);
    });
}

void MessageToolBar::buttonAction(UIButton* button)
{
    // The state is toggled first, and each case acts on the new state.
    button->setSelected(!button->isSelected());
    bool selected = button->isSelected();
    switch (button->tag()) {
    case kFaceTag:
        // Selecting shows the emoji panel. Deselecting brings the keyboard back, or, in record
        // mode, just closes the panel.
        if (selected)
            emojiOrMoreSelected(moreButton_.get(), faceView_);
        else if (styleChangeButton_->isSelected())
            willShowBottomView(nullptr);
        else
            inputTextView_->becomeFirstResponder();
        break;
    case kMoreTag:
        if (selected) {
            // The more panel opens the same way as the emoji panel.
            emojiOrMoreSelected(faceButton_.get(), moreView_);
        } else {
            // Deselecting more returns to typing and leaves record mode.
            styleChangeButton_->setSelected(false);
            inputTextView_->becomeFirstResponder();
        }
        break;
    case kStyleChangeTag:
        if (selected) {
            // Entering record mode closes the panels, clears the text and shrinks the input before
            // the keyboard goes down.
            faceButton_->setSelected(false);
            moreButton_->setSelected(false);
            willShowBottomView(nullptr);
            inputTextView_->setText("");
            // Called directly so that the input shrinks back to one line after being cleared.
            textViewDidChange(inputTextView_.get());
            inputTextView_->resignFirstResponder();
        } else {
            inputTextView_->becomeFirstResponder();
        }
        // Swaps the record button and the input: record mode shows the button, typing mode shows
        // the input.
        animateWithDurationDelayOptions(kSwitchSeconds, 0, 0, [this, selected] {
            if (recordButton_)
                recordButton_->setHidden(!selected);
            inputTextView_->setHidden(selected);
        });
        // The delegate hears the new mode after the views have started to swap.
        if (auto delegate = delegate_.lock())
            delegate->didStyleChangeToRecord(selected);
        break;
    default:
        break;
    }
}

// The text input

bool MessageToolBar::textViewShouldBeginEditing(UITextView*)
{
    // Tapping into the input clears all three buttons, and editing is always allowed to begin.
    if (auto delegate = delegate_.lock())
        delegate->inputTextViewWillBeginEditing(inputTextView_.get());
    faceButton_->setSelected(false);
    styleChangeButton_->setSelected(false);
    moreButton_->setSelected(false);
    return true;
}

void MessageToolBar::textViewDidBeginEditing(UITextView* textView)
{
    textView->becomeFirstResponder();
    // A keyboard that is already up posts no frame change, so the bar places itself above it here.
    standOnKeyboard();
    if (auto delegate = delegate_.lock())
        delegate->inputTextViewDidBeginEditing(inputTextView_.get());
}

void MessageToolBar::textViewDidEndEditing(UITextView* textView)
{
    textView->resignFirstResponder();
}

bool MessageToolBar::textView(UITextView*, NSRange, const std::string& replacement)
{
    // The Send key types a line feed: it sends instead, and no line break is ever typed.
    if (replacement == "\n") {
        // Returning false keeps the line feed out of the text.
        sendInputText();
        return false;
    }
    return true;
}

void MessageToolBar::textViewDidChange(UITextView* textView)
{
    willShowInputTextViewToHeight(getTextViewContentH(textView));
}

// The emoji panel

void MessageToolBar::selectedFacialView(const std::string& text, bool isDelete)
{
    // A face is appended. The delete key, or an empty face, removes the last character, if there
    // is one.
    if (!isDelete && !text.empty()) {
        inputTextView_->setText(inputTextView_->text() + text);
    } else if (!inputTextView_->text().empty()) {
        // A face is one character, so the last character goes whole, a face included; a lone half of
        // a character is never left behind.
        inputTextView_->setText(withoutLastCharacter(inputTextView_->text()));
    }
    // The input is measured again after either edit, so it grows or shrinks with the text.
    textViewDidChange(inputTextView_.get());
}

void MessageToolBar::sendFace()
{
    // The send key does nothing while the input is empty.
    if (!inputTextView_->text().empty())
        sendInputText();
}

// Recording

void MessageToolBar::cancelTouchRecord()
{
    // Cancelling ends the record view's recording as a touch-up inside and removes the view,
    // without telling the delegate.
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get())) {
        record->recordButtonTouchUpInside();
        record->removeFromSuperview();
    }
}

void MessageToolBar::recordButtonTouchDown()
{
    // The record view reacts first, and the delegate hears of the start after it.
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get()))
        record->recordButtonTouchDown();
    if (auto delegate = delegate_.lock())
        delegate->didStartRecordingVoiceAction(recordView_.get());
}

void MessageToolBar::recordButtonTouchUpOutside()
{
    // Here the delegate hears of the cancel before the record view reacts and is removed.
    if (auto delegate = delegate_.lock())
        delegate->didCancelRecordingVoiceAction(recordView_.get());
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get())) {
        record->recordButtonTouchUpOutside();
        record->removeFromSuperview();
    }
}

void MessageToolBar::recordButtonTouchUpInside()
{
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get()))
        record->recordButtonTouchUpInside();
    // The delegate hears of the finish between the view's reaction and the view's removal.
    if (auto delegate = delegate_.lock())
        delegate->didFinishRecoingVoiceAction(recordView_.get());
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get()))
        record->removeFromSuperview();
}

void MessageToolBar::recordDragOutside()
{
    // The record view is updated first, and the delegate is told afterwards.
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get()))
        record->recordButtonDragOutside();
    if (auto delegate = delegate_.lock())
        delegate->didDragOutsideAction(recordView_.get());
}

void MessageToolBar::recordDragInside()
{
    // The same order as a drag outside: the view first, then the delegate.
    if (auto* record = dynamic_cast<RecordView*>(recordView_.get()))
        record->recordButtonDragInside();
    if (auto delegate = delegate_.lock())
        delegate->didDragInsideAction(recordView_.get());
}
