#include "chat/base/MessageModel.h"

ImDeliveryState MessageModel::status() const
{
    return message_ ? message_->delivery() : ImDeliveryState::Pending;
}

std::string MessageModel::messageId() const
{
    return message_ ? message_->id() : std::string();
}
