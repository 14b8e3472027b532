#pragma once

// ChatViewCell: the message row the chat table shows. Over the base row it places the bubble of the
// model's kind beside the avatar, shows "当地管家" or the agent's name above the other side's
// messages, and beside own messages a small state area: a spinner while sending, a retry button when
// sending failed or never started (releasing it raises "kResendButtonTapEventName" with the cell under
// "kShouldResendCell"), or the "hasRead" text once a read receipt came.
//
// It can become the first responder, so that the chat screen can show the edit menu on it.
// Ownership and thread as for the base row.

#include "chat/cells/ChatViewBaseCell.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"

inline const std::string kResendButtonTapEventName = "kResendButtonTapEventName";
inline const std::string kShouldResendCell = "kShouldResendCell";

class ChatViewCell : public ChatViewBaseCell {
public:
    static std::shared_ptr<ChatViewCell> create(const std::shared_ptr<MessageModel>& model,
                                                const std::string& reuseIdentifier);
    ChatViewCell(const std::shared_ptr<MessageModel>& model, const std::string& reuseIdentifier);

    // The state area of own messages (null on the other side's rows).
    const std::shared_ptr<UIActivityIndicatorView>& activtiy() const { return activtiy_; }
    const std::shared_ptr<UIView>& activityView() const { return activityView_; }
    const std::shared_ptr<UIButton>& retryButton() const { return retryButton_; }
    const std::shared_ptr<UILabel>& hasRead() const { return hasRead_; }

    void setMessageModel(std::shared_ptr<MessageModel> model) override;
    void layoutSubviews() override;
    bool canBecomeFirstResponder() const override { return true; }
    // "row 0.3: me: 好的 (sending)", "row 0.4: 管家 小柯: 您好" (the concierge, with the agent's name)
    // or "row 0.5: alice: 大家好" (anyone else, by its name), so that a person can follow the chat.
    std::string seenText() const override;

    // A new bubble of the model's kind; null for kinds without one (files, commands).
    static std::shared_ptr<ChatBaseBubbleView> bubbleViewForMessageModel(const std::shared_ptr<MessageModel>& model);
    // The bubble height of the model's kind, 40 for kinds without a bubble.
    static double bubbleViewHeightForMessageModel(const std::shared_ptr<MessageModel>& model);
    // The row height: the bubble and its margins, at least the avatar's and name's room, plus 8.
    static double tableView(UITableView* tableView, NSIndexPath indexPath, const std::shared_ptr<MessageModel>& model);

    void retryButtonPressed();

protected:
    void setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model) override;

private:
    void layoutStateArea();
    std::string shownContent() const;
    std::string shownState() const;

    std::shared_ptr<UIActivityIndicatorView> activtiy_;
    std::shared_ptr<UIView> activityView_;
    std::shared_ptr<UIButton> retryButton_;
    std::shared_ptr<UILabel> hasRead_;
};
