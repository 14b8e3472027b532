/*
 * Builds a message row's avatar and name label, places the avatar by side and fills both from the
 * model. create makes the cell and then calls setupSubviewsForMessageModel through made, because a
 * virtual call made from the constructor reaches only this class's version. layoutSubviews places
 * the avatar again from the shown model, since the width seen in the constructor need not be the
 * final one. The static methods give a reuse identifier and a row height without needing a cell.
 */
#include "chat/cells/ChatViewBaseCell.h"

#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/UIGestureRecognizer.h"

namespace {

constexpr double kHeadSide = 40;
constexpr double kHeadTop = 8;
constexpr double kHeadMargin = 5;

} // namespace

std::shared_ptr<ChatViewBaseCell> ChatViewBaseCell::create(const std::shared_ptr<MessageModel>& model,
                                                           const std::string& reuseIdentifier)
{
    return made(std::make_shared<ChatViewBaseCell>(model, reuseIdentifier), model);
}

ChatViewBaseCell::ChatViewBaseCell(const std::shared_ptr<MessageModel>& model, const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier)
{
    bool own = model && model->isSender();
    // Own messages put the avatar 5 from the right edge of the bounds as they are at construction;
    // layoutSubviews sets it again with the final width.
    double x = own ? bounds().width() - kHeadSide - kHeadMargin : kHeadMargin;
    headImageView_ = std::make_shared<UIImageView>(CGRectMake(x, kHeadTop, kHeadSide, kHeadSide));
    // The cell owns the avatar and so its recogniser: the recogniser never calls a cell that is gone.
    headImageView_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer*) { headImagePressed(); }));
    headImageView_->setBackgroundColor(UIColor::colorWithRed(0, 1, 1, 1));
    headImageView_->layer().setCornerRadius(kHeadSide / 2);
    headImageView_->setClipsToBounds(true);
    headImageView_->setUserInteractionEnabled(true);
    headImageView_->setMultipleTouchEnabled(true);
    contentView()->addSubview(headImageView_);

    nameLabel_ = std::make_shared<UILabel>();
    nameLabel_->setBackgroundColor(UIColor::clearColor());
    nameLabel_->setTextColor(UIColor::grayColor());
    nameLabel_->setTextAlignment(NSTextAlignment::Left);
    nameLabel_->setFont(UIFont::systemFontOfSize(12));
    contentView()->addSubview(nameLabel_);
}

void ChatViewBaseCell::setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model)
{
    bool own = model && model->isSender();
    double x = own ? bounds().width() - kHeadSide - kHeadMargin : 0;
    headImageView_->setFrame(CGRectMake(x, kHeadTop, kHeadSide, kHeadSide));
}

void ChatViewBaseCell::setMessageModel(std::shared_ptr<MessageModel> model)
{
    messageModel_ = std::move(model);
    if (!messageModel_)
        return;
    bool own = messageModel_->isSender();
    nameLabel_->setHidden(own);
    if (own) {
        RemoteImageLoader::shared().loadImage(headImageView_, "", UIImage::imageNamed("ChatDefaultHeader.jpg"));
    } else {
        // The concierge's picture is the concierge's alone: a room member's is never taken for it.
        bool member = messageModel_->messageType() != ImChat::Single && !messageModel_->isFromConcierge();
        RemoteImageLoader::shared().loadImage(headImageView_, messageModel_->headImageURL(),
                                              UIImage::imageNamed(member ? "chatRoomMemberHead" : "chatListCellHead"));
        nameLabel_->setText("");
    }
}

void ChatViewBaseCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    CGRect head = headImageView_->frame();
    bool own = messageModel_ && messageModel_->isSender();
    // For a cell 320 wide, an own 40-point avatar goes to x = 320 - 40 - 5 = 275, and the other
    // side's goes to 5.
    head.origin.x = own ? bounds().width() - head.width() - kHeadMargin : kHeadMargin;
    headImageView_->setFrame(head);
    // The name label fills the 20 points above the avatar, starting 2 right of its left edge.
    nameLabel_->setFrame(CGRectMake(head.minX() + 2, head.minY() - 20, 100, 20));
}

void ChatViewBaseCell::headImagePressed()
{
    // Holds a strong reference so the cell outlives the routing of its own event.
    auto keep = sharedAs<ChatViewBaseCell>();
    Value info = Value::dictionary({{"message", Value(std::static_pointer_cast<AppObject>(messageModel_))}});
    routerEventWithName(kRouterEventChatHeadImageTapEventName, info);
}

std::string ChatViewBaseCell::cellIdentifierForMessageModel(const std::shared_ptr<MessageModel>& model)
{
    std::string identifier = "MessageCell";
    identifier += model && model->isSender() ? "Sender" : "Receiver";
    // A sent text gives "MessageCellSenderText" and a received voice message
    // "MessageCellReceiverAudio"; kinds outside the switch keep only the side.
    switch (model ? model->type() : ImMessageBodyType{}) {
    case ImMessageBodyType::Text:
        return identifier + "Text";
    case ImMessageBodyType::Image:
        return identifier + "Image";
    case ImMessageBodyType::Video:
        return identifier + "Video";
    case ImMessageBodyType::Location:
        return identifier + "Location";
    case ImMessageBodyType::Voice:
        return identifier + "Audio";
    default:
        return identifier;
    }
}

double ChatViewBaseCell::tableView(UITableView*, NSIndexPath, const std::shared_ptr<MessageModel>&)
{
    // The base row height is fixed at 48 for any model.
    return 48;
}
