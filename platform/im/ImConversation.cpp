#include "platform/im/ImConversation.h"

#include "platform/im/ImHistoryStore.h"

ImConversation::ImConversation(std::string peer, ImChatType type, std::shared_ptr<ImHistoryStore> history)
    : peer_(std::move(peer)), type_(type), history_(std::move(history))
{
}

std::vector<std::shared_ptr<ImMessage>> ImConversation::loadEarlier(int64_t count, int64_t beforeMs) const
{
    if (!history_)
        return {};
    return history_->page(peer_, count, beforeMs);
}

std::shared_ptr<ImMessage> ImConversation::lastMessage() const
{
    return history_ ? history_->lastMessage(peer_) : nullptr;
}

int64_t ImConversation::unreadCount() const
{
    return history_ ? history_->unreadCount(peer_) : 0;
}

// A message id names a message of the whole account; a conversation changes only its own.
bool ImConversation::ownsMessage(const std::string& messageId) const
{
    if (!history_)
        return false;
    std::shared_ptr<ImMessage> message = history_->message(messageId);
    return message && message->conversationId() == peer_;
}

bool ImConversation::markRead(const std::string& messageId, bool read)
{
    return ownsMessage(messageId) && history_->setReadLocally(messageId, read);
}

bool ImConversation::markAllRead(bool read)
{
    return history_ && history_->setAllReadLocally(peer_, read);
}

bool ImConversation::deleteMessage(const std::string& messageId)
{
    return ownsMessage(messageId) && history_->deleteMessage(messageId);
}

bool ImConversation::deleteAllMessages()
{
    return history_ && history_->deleteMessages(peer_);
}
