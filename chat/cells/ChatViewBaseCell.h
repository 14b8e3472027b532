#pragma once

// ChatViewBaseCell: the row of one chat message: the sender's round avatar (on the right for own
// messages, on the left for the other side's), a name label above it and the message's bubble. A tap
// on the avatar raises "kRouterEventChatHeadImageTapEventName" up the responder chain; events of the
// bubble pass through the cell on their way to the chat screen.
//
// A cell's side and kind are fixed by its reuse identifier; the table reuses it for many models of
// that identifier, each shown through setMessageModel.
//
// Ownership: the table owns its cells; a cell owns its views and bubble and holds the model it shows.
// Create cells with create(), which builds the parts of the model's kind. Main thread only.

#include "chat/base/MessageModel.h"
#include "chat/cells/ChatBaseBubbleView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <string>

inline const std::string kRouterEventChatHeadImageTapEventName = "kRouterEventChatHeadImageTapEventName";

class ChatViewBaseCell : public UITableViewCell {
public:
    // Creation (initWithMessageModel:reuseIdentifier:)
    static std::shared_ptr<ChatViewBaseCell> create(const std::shared_ptr<MessageModel>& model,
                                                    const std::string& reuseIdentifier);
    ChatViewBaseCell(const std::shared_ptr<MessageModel>& model, const std::string& reuseIdentifier);

    // Content
    const std::shared_ptr<MessageModel>& messageModel() const { return messageModel_; }
    virtual void setMessageModel(std::shared_ptr<MessageModel> model);
    const std::shared_ptr<UIImageView>& headImageView() const { return headImageView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ChatBaseBubbleView>& bubbleView() const { return bubbleView_; }

    void layoutSubviews() override;

    // "MessageCell", then "Sender" or "Receiver", then the kind ("Text", "Image", "Video",
    // "Location", "Audio"; nothing for kinds without a bubble).
    static std::string cellIdentifierForMessageModel(const std::shared_ptr<MessageModel>& model);
    // The row height of `model` without a cell (tableView:heightForRowAtIndexPath:withObject:).
    static double tableView(UITableView* tableView, NSIndexPath indexPath, const std::shared_ptr<MessageModel>& model);

protected:
    // Builds the parts that depend on the model's side and kind; called once, by create().
    virtual void setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model);
    void setBubbleView(std::shared_ptr<ChatBaseBubbleView> bubble) { bubbleView_ = std::move(bubble); }
    void headImagePressed();

    template <typename Cell>
    static std::shared_ptr<Cell> made(std::shared_ptr<Cell> cell, const std::shared_ptr<MessageModel>& model)
    {
        static_cast<ChatViewBaseCell&>(*cell).setupSubviewsForMessageModel(model);
        return cell;
    }

private:
    std::shared_ptr<MessageModel> messageModel_;
    std::shared_ptr<UIImageView> headImageView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<ChatBaseBubbleView> bubbleView_;
};
