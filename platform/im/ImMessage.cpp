#include "platform/im/ImMessage.h"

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
    copy->state_ = state();
    return copy;
}

ImMessage::State ImMessage::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void ImMessage::updateState(const std::function<void(State&)>& change)
{
    std::lock_guard lock(mutex_);
    change(state_);
}

bool ImMessage::saveExtension() const
{
    ExtensionSaver saver;
    Value extension;
    {
        std::lock_guard lock(mutex_);
        saver = extensionSaver_;
        extension = state_.extension;
    }
    return saver && !id_.empty() && saver(id_, extension);
}

void ImMessage::setExtensionSaver(ExtensionSaver saver)
{
    std::lock_guard lock(mutex_);
    extensionSaver_ = std::move(saver);
}
