/*
 * Builds what an alert controller shows: a dimmed full-screen backdrop holding a white rounded
 * panel with a title label, a message label and one button per action. The constructor sets up the
 * labels and panel once. loadView wraps the panel in the backdrop, and layoutPanel rebuilds the
 * buttons and sizes the panel on load and whenever the message or the actions change after load. A
 * button touch goes through chooseAction by title, which dismisses the controller before it runs
 * the action.
 */
#include "platform/ui/UIAlertController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>

namespace {

// The dimmed view under an alert; it names the alert in what a person sees.
class AlertBackdrop : public UIView {
public:
    AlertBackdrop(CGRect frame, std::string kind) : UIView(frame), kind_(std::move(kind)) {}
    // The visible text is the kind followed by a colon, for example "alert:" or "action sheet:".
    std::string seenText() const override { return kind_ + ":"; }

private:
    std::string kind_;
};

// Height of one button row; the panel grows by this much per action.
constexpr double rowHeight = 44;

} // namespace

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(std::string title, std::string message,
                                                                               UIAlertControllerStyle preferredStyle)
{
    return std::make_shared<UIAlertController>(std::move(title), std::move(message), preferredStyle);
}

UIAlertController::UIAlertController(std::string title, std::string message, UIAlertControllerStyle preferredStyle)
    : message_(std::move(message)), style_(preferredStyle), titleLabel_(std::make_shared<UILabel>())
    , messageLabel_(std::make_shared<UILabel>()), panel_(std::make_shared<UIView>())
{
    setTitle(title);
    // Over-full-screen presentation keeps the presenting screen in place, so the backdrop's
    // 0.4-alpha black dims that screen rather than replacing it.
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
    titleLabel_->setText(title);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    messageLabel_->setText(message_);
    messageLabel_->setFont(UIFont::systemFontOfSize(13));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(NSTextAlignment::Center);
    panel_->setBackgroundColor(UIColor::whiteColor());
    panel_->layer().setCornerRadius(13);
    panel_->addSubview(titleLabel_);
    panel_->addSubview(messageLabel_);
}

void UIAlertController::setMessage(std::string message)
{
    message_ = std::move(message);
    messageLabel_->setText(message_);
    // Before the view loads there is nothing to lay out; loadView lays out whatever message and
    // actions are set by then.
    if (isViewLoaded())
        layoutPanel();
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action)
{
    // A null action is ignored and adds no button.
    if (!action)
        return;
    actions_.push_back(std::move(action));
    if (isViewLoaded())
        layoutPanel();
}

void UIAlertController::loadView()
{
    CGRect screen = UIScreen::mainScreen().bounds();
    auto backdrop = std::make_shared<AlertBackdrop>(screen, style_ == UIAlertControllerStyle::Alert ? "alert" : "action sheet");
    backdrop->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    backdrop->addSubview(panel_);
    setView(backdrop);
    layoutPanel();
}

void UIAlertController::layoutPanel()
{
    CGRect screen = UIScreen::mainScreen().bounds();
    bool alert = style_ == UIAlertControllerStyle::Alert;
    // An alert is a fixed 270 wide; a sheet spans the screen less 10 on each side (375 gives 355).
    // Text gets 16 of margin per side, so 270 leaves 238.
    double width = alert ? 270 : screen.width() - 20;
    double textWidth = width - 32;
    double y = 16;
    // An empty title or message is hidden and takes no height, because y only moves past a label
    // that has text.
    titleLabel_->setHidden(title().empty());
    if (!title().empty()) {
        titleLabel_->setFrame(CGRectMake(16, y, textWidth, titleLabel_->sizeThatFits({textWidth, 0}).height));
        y = titleLabel_->frame().maxY() + 4;
    }
    messageLabel_->setHidden(message_.empty());
    if (!message_.empty()) {
        messageLabel_->setFrame(CGRectMake(16, y, textWidth, messageLabel_->sizeThatFits({textWidth, 0}).height));
        y = messageLabel_->frame().maxY();
    }
    // Example: title 21 high and message 16 high give y = 16, then 16+21+4 = 41, then 57, then 73
    // after this padding.
    y += 16;
    // Buttons are made again for the present actions; a sheet's cancel action comes last.
    for (auto& view : std::vector<std::shared_ptr<UIView>>(panel_->subviews())) {
        // The labels stay between layouts; every other subview is a button from the previous pass,
        // removed so the buttons are not doubled.
        if (view != titleLabel_ && view != messageLabel_)
            view->removeFromSuperview();
    }
    auto ordered = actions_;
    // stable_partition moves Cancel actions to the end and keeps the others' order, whatever the
    // style: [Cancel, Delete, Share] becomes [Delete, Share, Cancel].
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const auto& a) { return a->style() != UIAlertActionStyle::Cancel; });
    for (const auto& action : ordered) {
        auto button = std::make_shared<UIButton>(CGRectMake(0, y, width, rowHeight), UIButtonType::System);
        button->setTitle(action->title(), UIControlStateNormal);
        button->setEnabled(action->isEnabled());
        if (auto color = action->titleTextColor())
            button->setTitleColor(*color, UIControlStateNormal);
        // The button holds the action weakly, so a touch after the action is gone does nothing.
        std::weak_ptr<UIAlertAction> weakAction = action;
        button->addTarget(this, [this, weakAction](UIControl*) {
            // The action is found again by title, so the first enabled action with that title
            // runs.
            if (auto chosen = weakAction.lock())
                chooseAction(chosen->title());
        }, UIControlEventTouchUpInside);
        panel_->addSubview(button);
        y += rowHeight;
    }
    // An alert is centred vertically; a sheet sits 10 above the bottom. With screen height 667 and
    // y = 161, the alert's top is 253 and the sheet's is 496.
    double top = alert ? (screen.height() - y) / 2 : screen.height() - y - 10;
    panel_->setFrame(CGRectMake((screen.width() - width) / 2, top, width, y));
}

bool UIAlertController::chooseAction(const std::string& title)
{
    for (const auto& action : actions_) {
        if (action->title() != title || !action->isEnabled())
            continue;
        // Both local references keep the action and the controller alive while dismissal drops the
        // presenter's hold, so the handler runs after dismissal with both still valid.
        auto chosen = action;
        auto keep = sharedAs<UIAlertController>();
        dismissViewControllerAnimated(true);
        chosen->perform();
        return true;
    }
    return false;
}

std::string UIAlertController::descriptionLine() const
{
    // Gives a line of the form `<class name> alert "Title" "Message" [OK] [Cancel]`, with the
    // actions in the order they were added, not in button order.
    std::string line = className() + (style_ == UIAlertControllerStyle::Alert ? " alert" : " action sheet");
    line += " \"" + title() + "\" \"" + message_ + "\"";
    for (const auto& action : actions_)
        line += " [" + action->title() + "]";
    return line;
}
