/*
 * Makes the full message row on top of the avatar and name. For own messages only, it adds a state
 * area holding a spinner, a retry button and a read label, and every row gets a bubble chosen by
 * message kind. setupSubviewsForMessageModel builds these once, setMessageModel hands the model to
 * the bubble and sizes it, and layoutSubviews sets the state views from the delivery status before
 * placing bubble and state area beside the avatar. seenText reads the row back as one line from
 * what the views show.
 */
#include "chat/cells/ChatViewCell.h"

#include "chat/cells/ChatAudioBubbleView.h"
#include "chat/cells/ChatLocationBubbleView.h"
#include "chat/cells/ChatTextBubbleView.h"
#include "chat/cells/ChatVideoBubbleView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ResponderObject.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kStateSide = 20;
constexpr double kGap = 5;
constexpr double kOtherBubbleX = 50;
constexpr double kGroupBubbleY = 25;
constexpr double kNoBubbleHeight = 40;
const std::string kDefaultName = "当地管家";

} // namespace

std::shared_ptr<ChatViewCell> ChatViewCell::create(const std::shared_ptr<MessageModel>& model,
                                                   const std::string& reuseIdentifier)
{
    return made(std::make_shared<ChatViewCell>(model, reuseIdentifier), model);
}

ChatViewCell::ChatViewCell(const std::shared_ptr<MessageModel>& model, const std::string& reuseIdentifier)
    : ChatViewBaseCell(model, reuseIdentifier)
{
    headImageView()->setClipsToBounds(true);
    headImageView()->layer().setCornerRadius(20);
}

// activityView_ and the three views inside it exist only in cells of own messages and are made
// together, so every later use checks activityView_ alone.
void ChatViewCell::setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model)
{
    ChatViewBaseCell::setupSubviewsForMessageModel(model);
    if (model && model->isSender()) {
        activityView_ = std::make_shared<UIView>(CGRectMake(0, 0, kStateSide, kStateSide));
        activityView_->setHidden(true);
        contentView()->addSubview(activityView_);

        retryButton_ = UIButton::buttonWithType(UIButtonType::System);
        retryButton_->setFrame(CGRectMake(0, 0, kStateSide, kStateSide));
        retryButton_->setBackgroundImage(UIImage::imageNamed("messageSendFail.png"), UIControlStateNormal);
        // The cell owns the button, so the button never calls a cell that is gone.
        retryButton_->addTarget(this, [this](UIControl*) { retryButtonPressed(); }, UIControlEventTouchUpInside);
        activityView_->addSubview(retryButton_);

        activtiy_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
        activtiy_->setBackgroundColor(UIColor::clearColor());
        activityView_->addSubview(activtiy_);

        hasRead_ = std::make_shared<UILabel>(CGRectMake(0, 0, kStateSide, kStateSide));
        hasRead_->setText(Bundle::mainBundle().localizedStringForKey("hasRead", ""));
        hasRead_->setTextAlignment(NSTextAlignment::Center);
        hasRead_->setFont(UIFont::systemFontOfSize(12));
        hasRead_->sizeToFit();
        activityView_->addSubview(hasRead_);
    }
    // Kinds without a bubble leave bubbleView empty, and the later steps skip it.
    auto bubble = bubbleViewForMessageModel(model);
    if (bubble)
        contentView()->addSubview(bubble);
    setBubbleView(std::move(bubble));
}

std::shared_ptr<ChatBaseBubbleView> ChatViewCell::bubbleViewForMessageModel(const std::shared_ptr<MessageModel>& model)
{
    switch (model ? model->type() : ImMessageBodyType{}) {
    case ImMessageBodyType::Text:
        return std::make_shared<ChatTextBubbleView>();
    case ImMessageBodyType::Image:
        return std::make_shared<ChatImageBubbleView>();
    case ImMessageBodyType::Video:
        return std::make_shared<ChatVideoBubbleView>();
    case ImMessageBodyType::Location:
        return std::make_shared<ChatLocationBubbleView>();
    case ImMessageBodyType::Voice:
        return std::make_shared<ChatAudioBubbleView>();
    default:
        return nullptr;
    }
}

double ChatViewCell::bubbleViewHeightForMessageModel(const std::shared_ptr<MessageModel>& model)
{
    switch (model ? model->type() : ImMessageBodyType{}) {
    case ImMessageBodyType::Text:
        return ChatTextBubbleView::heightForBubbleWithObject(model);
    case ImMessageBodyType::Image:
        return ChatImageBubbleView::heightForBubbleWithObject(model);
    case ImMessageBodyType::Video:
        return ChatVideoBubbleView::heightForBubbleWithObject(model);
    case ImMessageBodyType::Location:
        return ChatLocationBubbleView::heightForBubbleWithObject(model);
    case ImMessageBodyType::Voice:
        return ChatAudioBubbleView::heightForBubbleWithObject(model);
    default:
        return kNoBubbleHeight;
    }
}

double ChatViewCell::tableView(UITableView*, NSIndexPath, const std::shared_ptr<MessageModel>& model)
{
    // The bubble height is cut to whole points and 25 is added, the least row is 50 (70 for the
    // other side in a group), and 8 goes on top. A 40.5 text bubble gives max(50, 65) + 8 = 73, or
    // max(70, 65) + 8 = 78 in a group.
    double bubble = std::trunc(bubbleViewHeightForMessageModel(model));
    // In group chats the other side's bubble sits lower, under the member's name.
    bool otherInGroup = model && model->messageType() != ImChat::Single && !model->isSender();
    double least = otherInGroup ? 70 : 50;
    return std::max(least, bubble + 25) + 8;
}

void ChatViewCell::setMessageModel(std::shared_ptr<MessageModel> model)
{
    ChatViewBaseCell::setMessageModel(std::move(model));
    const auto& shown = messageModel();
    if (!shown)
        return;
    if (shown->isSender()) {
        nameLabel()->setHidden(true);
    } else {
        // A received message without a nickname shows the default name "当地管家".
        nameLabel()->setText(shown->nickName().empty() ? kDefaultName : shown->nickName());
        nameLabel()->setHidden(false);
    }
    if (bubbleView()) {
        bubbleView()->setModel(shown);
        // The bubble is sized from its new model here so that layoutSubviews can place it by its
        // width.
        bubbleView()->sizeToFit();
    }
    setNeedsLayout();
}

void ChatViewCell::layoutSubviews()
{
    ChatViewBaseCell::layoutSubviews();
    const auto& shown = messageModel();
    if (!shown)
        return;
    CGRect head = headImageView()->frame();
    if (!shown->isSender()) {
        if (bubbleView()) {
            // The other side's bubble starts at x 50, at the avatar's top in single chats and at
            // 25 in groups.
            double y = shown->messageType() == ImChat::Single ? head.minY() : kGroupBubbleY;
            CGRect bubble = bubbleView()->frame();
            bubbleView()->setFrame(CGRectMake(kOtherBubbleX, y, bubble.width(), bubble.height()));
        }
        return;
    }
    // The state views are set before placing, since the area's width depends on whether the read
    // label shows.
    layoutStateArea();
    if (!bubbleView() || !activityView_)
        return;
    CGRect bubble = bubbleView()->frame();
    // Own bubbles end 5 left of the avatar, level with its top. With the avatar at 275, a 116-wide
    // bubble starts at 154, and a 20-wide state area at 154 - 20 - 5 = 129, centred on the
    // bubble's height.
    bubble.origin = {head.minX() - bubble.width() - kGap, head.minY()};
    bubbleView()->setFrame(bubble);
    double width = hasRead_->isHidden() ? kStateSide : hasRead_->frame().width();
    double height = activityView_->frame().height();
    activityView_->setFrame(CGRectMake(bubble.minX() - width - kGap, bubble.midY() - height / 2, width, height));
}

void ChatViewCell::layoutStateArea()
{
    if (!activityView_)
        return;
    hasRead_->setHidden(true);
    // messageModel() is non-null here because layoutSubviews returns before this call when there
    // is no model.
    const auto& message = messageModel()->message();
    switch (messageModel()->status()) {
    case ImDeliveryState::Pending:
    case ImDeliveryState::Failed:
        // A message that never left is offered again like a failed one.
        activityView_->setHidden(false);
        activtiy_->stopAnimating();
        activtiy_->setHidden(true);
        retryButton_->setHidden(false);
        break;
    case ImDeliveryState::Delivering:
        activityView_->setHidden(false);
        activtiy_->setHidden(false);
        activtiy_->startAnimating();
        retryButton_->setHidden(true);
        break;
    case ImDeliveryState::Delivered: {
        // A delivered message shows the state area only once its read acknowledgement is in, with
        // the retry button hidden and the read label shown.
        bool read = message && message->readAcknowledged();
        activityView_->setHidden(!read);
        activtiy_->stopAnimating();
        retryButton_->setHidden(true);
        hasRead_->setHidden(!read);
        break;
    }
    // Other statuses leave the views as the last layout set them, apart from the read label hidden
    // above.
    default:
        break;
    }
}

void ChatViewCell::retryButtonPressed()
{
    // The strong reference keeps the cell alive while the event travels; the cell itself goes into
    // the event wrapped as a responder object under kShouldResendCell.
    auto self = sharedAs<ChatViewCell>();
    routerEventWithName(kResendButtonTapEventName,
                        Value::dictionary({{kShouldResendCell, Value(std::make_shared<ResponderObject>(self))}}));
}

std::string ChatViewCell::seenText() const
{
    const auto& shown = messageModel();
    if (!shown)
        return rowLabel() + ":";
    // Only the concierge's rows are the concierge's: anyone else shows by its name alone.
    const std::string& name = shown->nickName();
    // Own rows read "me", concierge rows read "管家" plus any name, and other rows read the name or
    // "?" without one; a delivering own text ends like ": me: hello (sending)".
    std::string who = shown->isSender()           ? "me"
                      : shown->isFromConcierge() ? (name.empty() ? "管家" : "管家 " + name)
                                                 : (name.empty() ? "?" : name);
    std::string line = rowLabel() + ": " + who + ": " + shownContent();
    std::string state = shownState();
    return state.empty() ? line : line + " (" + state + ")";
}

std::string ChatViewCell::shownContent() const
{
    const auto& shown = messageModel();
    switch (shown->type()) {
    case ImMessageBodyType::Text:
        return shown->content();
    case ImMessageBodyType::Image:
        return "[image]";
    case ImMessageBodyType::Video:
        return "[video]";
    case ImMessageBodyType::Location:
        return "[location " + shown->address() + "]";
    case ImMessageBodyType::Voice: {
        std::string length = ChatAudioBubbleView::lengthText(shown->time());
        // The length part is left out when lengthText gives nothing, and " playing" is added while
        // the voice plays.
        return "[voice" + (length.empty() ? "" : " " + length) + (shown->isPlaying() ? " playing" : "") + "]";
    }
    default:
        return "[message]";
    }
}

std::string ChatViewCell::shownState() const
{
    // The state is read from which views are showing, so it follows the last layoutStateArea
    // rather than the model; received rows have no state area and report nothing.
    if (!activityView_ || activityView_->isHidden())
        return {};
    if (!activtiy_->isHidden())
        return "sending";
    if (!retryButton_->isHidden())
        return messageModel()->status() == ImDeliveryState::Pending ? "not sent" : "failed";
    return hasRead_->isHidden() ? std::string() : "read";
}
