#pragma once

#include "platform/im/ImMessageBody.h"

#include <string>

// A command for the app rather than a person: an action name. Command messages are not stored in
// the history; the listener hears them through onCommandMessage.
class ImCommandBody : public ImMessageBody {
public:
    explicit ImCommandBody(std::string action) : ImMessageBody(ImMessageBodyType::Command), action_(std::move(action)) {}

    const std::string& action() const { return action_; }
    std::shared_ptr<ImMessageContent> contentObject() const override { return nullptr; }
    std::shared_ptr<ImMessageBody> clone() const override { return std::make_shared<ImCommandBody>(action_); }

private:
    const std::string action_;
};
