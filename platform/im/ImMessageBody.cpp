/*
 * Implements the body's kind test and the lock around its attachment state, so each read returns a
 * copy and each change happens in one step.
 */
#include "platform/im/ImMessageBody.h"

bool ImMessageBody::hasAttachment() const
{
    switch (bodyType_) {
    case ImMessageBodyType::Image:
    case ImMessageBodyType::Video:
    case ImMessageBodyType::Voice:
    case ImMessageBodyType::File:
        return true;
    case ImMessageBodyType::Text:
    case ImMessageBodyType::Location:
    case ImMessageBodyType::Command:
        return false;
    }
    // Reached only for a value outside the enum's named kinds.
    return false;
}

ImAttachment ImMessageBody::attachment() const
{
    std::lock_guard lock(mutex_);
    return attachment_;
}

void ImMessageBody::updateAttachment(const std::function<void(ImAttachment&)>& change)
{
    std::lock_guard lock(mutex_);
    change(attachment_);
}

void ImMessageBody::setAttachment(ImAttachment attachment)
{
    std::lock_guard lock(mutex_);
    attachment_ = std::move(attachment);
}
