/*
 * Implements the picture-size check and the three reads that go to the message on each call, each
 * with a fallback when no message is set.
 */
#include "chat/base/MessageModel.h"

#include "core/base/AppConfig.h"

#include <cmath>

namespace {

constexpr double kLargestPictureSide = 65535;

bool isPictureSide(double side)
{
    // NaN and infinities fail isfinite; sides such as 0 or 70000 fail the range.
    return std::isfinite(side) && side >= 1 && side <= kLargestPictureSide;
}

} // namespace

bool MessageModel::isPictureSize(CGSize size)
{
    return isPictureSide(size.width) && isPictureSide(size.height);
}

ImDeliveryState MessageModel::status() const
{
    return message_ ? message_->delivery() : ImDeliveryState::Pending;
}

std::string MessageModel::messageId() const
{
    return message_ ? message_->id() : std::string();
}

bool MessageModel::isFromConcierge() const
{
    return message_ && message_->sender() == AppConfig::conciergeAccount;
}
