/*
 * Implements the message's locked state and its lazy extension: a store hands in extension JSON,
 * which stays text until state(), updateState() or saveExtension() parses it under the lock, and
 * stateForStoring() returns it unparsed when nothing read it. clone() copies identity, bodies and
 * state but not the saver.
 */
#include "platform/im/ImMessage.h"

// Members initialise in declaration order, conversationId_ before receiver_, so the copy is taken
// before the move empties the string.
ImMessage::ImMessage(std::string receiver, std::vector<std::shared_ptr<ImMessageBody>> bodies)
    : conversationId_(receiver), receiver_(std::move(receiver)), bodies_(std::move(bodies))
{
}

std::shared_ptr<ImMessage> ImMessage::clone() const
{
    auto copy = std::make_shared<ImMessage>();
    copy->id_ = id_;
    copy->wireId_ = wireId_;
    copy->arrival_ = arrival_;
    copy->conversationId_ = conversationId_;
    copy->sender_ = sender_;
    copy->receiver_ = receiver_;
    copy->groupSender_ = groupSender_;
    copy->chatType_ = chatType_;
    copy->timestampMs_ = timestampMs_;
    copy->encrypted_ = encrypted_;
    copy->receiptRequested_ = receiptRequested_;
    copy->markable_ = markable_;
    for (const auto& body : bodies_)
        copy->bodies_.push_back(body->clone());
    std::lock_guard lock(mutex_);
    copy->state_ = state_;
    copy->storedExtension_ = storedExtension_;  // read by the copy when it is asked, as here
    return copy;
}

ImMessage::State ImMessage::state() const
{
    std::lock_guard lock(mutex_);
    readStoredExtension();
    return state_;
}

void ImMessage::updateState(const std::function<void(State&)>& change)
{
    std::lock_guard lock(mutex_);
    readStoredExtension();
    change(state_);
}

void ImMessage::setExtension(Value extension)
{
    std::lock_guard lock(mutex_);
    // Dropping the unread JSON keeps a later readStoredExtension() from overwriting the new value.
    storedExtension_.reset();
    state_.extension = std::move(extension);
}

void ImMessage::setStoredExtension(std::optional<std::string> json)
{
    std::lock_guard lock(mutex_);
    state_.extension = Value();
    storedExtension_ = std::move(json);
}

std::pair<ImMessage::State, std::optional<std::string>> ImMessage::stateForStoring() const
{
    std::lock_guard lock(mutex_);
    State snapshot{state_.delivery, state_.readLocally, state_.readAcknowledged, state_.deliverAcknowledged, Value()};
    // Unread JSON goes back as it came, with no parse and re-serialise.
    if (storedExtension_)
        return {snapshot, storedExtension_};
    if (state_.extension.isNil())
        return {snapshot, std::nullopt};
    return {snapshot, state_.extension.toJson()};
}

void ImMessage::readStoredExtension() const
{
    if (!storedExtension_)
        return;
    state_.extension = Value::fromJson(*storedExtension_);
    storedExtension_.reset();
}

bool ImMessage::saveExtension() const
{
    ExtensionSaver saver;
    Value extension;
    {
        std::lock_guard lock(mutex_);
        saver = extensionSaver_;
        readStoredExtension();
        extension = state_.extension;
    }
    // The saver runs outside the lock, so a saver that reads this message cannot deadlock on it; a
    // missing saver or an empty id gives false without a call.
    return saver && !id_.empty() && saver(id_, extension);
}

void ImMessage::setExtensionSaver(ExtensionSaver saver)
{
    std::lock_guard lock(mutex_);
    extensionSaver_ = std::move(saver);
}
