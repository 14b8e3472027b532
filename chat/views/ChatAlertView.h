#pragma once

// An alert that reports the chosen button to a block instead of a delegate object: the alert is its
// own delegate and keeps the block for as long as it lives.
//
// Ownership: made only through create / showAlertWithTitle (the alert must live in a shared_ptr to be
// its own delegate); while shown, the window owns it. Main thread only.

#include "platform/ui/UIAlertView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChatAlertView : public UIAlertView, public UIAlertViewDelegate {
    struct Token {};

public:
    using CompletionBlock = std::function<void(long buttonIndex, ChatAlertView* alert)>;

    // The cancel title, when not empty, is button 0; the other titles follow in order.
    static std::shared_ptr<ChatAlertView> create(const std::string& title, const std::string& message,
                                                 CompletionBlock completionBlock,
                                                 const std::string& cancelButtonTitle,
                                                 const std::vector<std::string>& otherButtonTitles);
    // Creates and shows the alert; nothing and nullptr when it would have no button at all.
    static std::shared_ptr<ChatAlertView> showAlertWithTitle(const std::string& title, const std::string& message,
                                                             CompletionBlock completionBlock,
                                                             const std::string& cancelButtonTitle,
                                                             const std::vector<std::string>& otherButtonTitles);

    ChatAlertView(Token, const std::string& title, const std::string& message, CompletionBlock completionBlock,
                  const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

    void alertViewClickedButtonAtIndex(UIAlertView* alert, long buttonIndex) override;

private:
    CompletionBlock blockCallback_;
};
