/*
 * Builds alerts that answer through a block: create puts the alert in a shared_ptr and makes it
 * its own delegate, showAlertWithTitle also shows it, and each button tap passes the index and the
 * alert to the stored block.
 */
#include "chat/views/ChatAlertView.h"

// Token is private, so only the class can pass one, while make_shared can still reach this public
// constructor.
ChatAlertView::ChatAlertView(Token, const std::string& title, const std::string& message,
                             CompletionBlock completionBlock, const std::string& cancelButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : UIAlertView(title, message, {}, cancelButtonTitle, otherButtonTitles)
    , blockCallback_(std::move(completionBlock))
{
}

std::shared_ptr<ChatAlertView> ChatAlertView::create(const std::string& title, const std::string& message,
                                                     CompletionBlock completionBlock,
                                                     const std::string& cancelButtonTitle,
                                                     const std::vector<std::string>& otherButtonTitles)
{
    auto alert = std::make_shared<ChatAlertView>(Token{}, title, message, std::move(completionBlock),
                                                 cancelButtonTitle, otherButtonTitles);
    // Set here, not in the constructor, since the alert's shared_ptr exists only once make_shared
    // has returned.
    alert->setDelegate(alert);
    return alert;
}

std::shared_ptr<ChatAlertView> ChatAlertView::showAlertWithTitle(const std::string& title,
                                                                 const std::string& message,
                                                                 CompletionBlock completionBlock,
                                                                 const std::string& cancelButtonTitle,
                                                                 const std::vector<std::string>& otherButtonTitles)
{
    // Only the first other title is checked: "" with {"", "OK"} gives nullptr, while "" with
    // {"OK"} shows an alert.
    if (cancelButtonTitle.empty() && (otherButtonTitles.empty() || otherButtonTitles.front().empty()))
        return nullptr;
    auto alert = create(title, message, std::move(completionBlock), cancelButtonTitle, otherButtonTitles);
    alert->show();
    return alert;
}

void ChatAlertView::alertViewClickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    // An alert made with an empty block ignores taps.
    if (blockCallback_)
        blockCallback_(buttonIndex, this);
}
