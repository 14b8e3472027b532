/*
 * Each call goes to the account's history store, keyed by this conversation's peer; without a
 * history, reads give empty, null or zero and changes give false. Changes to one message first
 * check that the message is this conversation's, and deletions remove attachment files only after
 * the rows are gone.
 */
#include "platform/im/ImConversation.h"

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImHistoryStore.h"

#include <limits>

ImConversation::ImConversation(std::string peer, ImChatType type, std::shared_ptr<ImHistoryStore> history,
                               std::string filesFolder)
    : peer_(std::move(peer)), type_(type), history_(std::move(history)), filesFolder_(std::move(filesFolder))
{
}

std::vector<std::shared_ptr<ImMessage>> ImConversation::loadEarlier(int64_t count, int64_t beforeMs) const
{
    if (!history_)
        return {};
    return history_->page(peer_, count, beforeMs);
}

std::vector<std::shared_ptr<ImMessage>> ImConversation::loadEarlier(int64_t count, const ImMessage& oldest) const
{
    if (!history_)
        return {};
    // An unstored message has arrival 0; using the largest arrival makes the cursor (time, max),
    // so a message at 1000 ms yields every stored message of 1000 ms as older.
    int64_t arrival = oldest.arrival() > 0 ? oldest.arrival() : std::numeric_limits<int64_t>::max();
    return history_->page(peer_, count, oldest.timestampMs(), arrival);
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
    // An id held by another conversation gives false, so markRead and deleteMessage leave it
    // alone.
    return message && message->conversationId() == peer_;
}

bool ImConversation::markRead(const std::string& messageId, bool read)
{
    // ownsMessage is false without a history, so history_ is reached only when set.
    return ownsMessage(messageId) && history_->setReadLocally(messageId, read);
}

bool ImConversation::markAllRead(bool read)
{
    return history_ && history_->setAllReadLocally(peer_, read);
}

bool ImConversation::deleteMessage(const std::string& messageId)
{
    if (!ownsMessage(messageId) || !history_->deleteMessage(messageId))
        return false;
    // Reached only once the row is deleted; a failed delete keeps the files.
    ImAttachmentFiles::removeFilesOfMessages(filesFolder_, {messageId});
    return true;
}

bool ImConversation::deleteAllMessages()
{
    if (!history_)
        return false;
    // Read before the rows go: the ids name the files. A history that cannot be read keeps the
    // files rather than guess which are the conversation's.
    std::optional<std::vector<std::string>> ids = history_->messageIds(peer_);
    if (!history_->deleteMessages(peer_))
        return false;
    // When the ids could not be read, the rows are gone but the files stay.
    if (ids)
        ImAttachmentFiles::removeFilesOfMessages(filesFolder_, *ids);
    return true;
}
