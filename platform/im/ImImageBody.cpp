/*
 * Converts between an image content and an image body: the name, local file and picture size go
 * into the attachment, while the picture and encoding options are kept beside it for sending.
 */
#include "platform/im/ImImageBody.h"

namespace {

ImAttachment attachmentOf(const ImImageContent& content)
{
    ImAttachment attachment;
    attachment.displayName = content.displayName();
    attachment.localFile = content.localFile();
    // A content without a picture leaves the media size at the attachment's default.
    if (content.image())
        attachment.mediaSize = content.image()->size();
    return attachment;
}

}  // namespace

ImImageBody::ImImageBody(const ImImageContent& content)
    : ImMessageBody(ImMessageBodyType::Image, attachmentOf(content))
    , sourceImage_(content.image())
    , options_(content.options())
{
}

std::shared_ptr<ImMessageContent> ImImageBody::contentObject() const
{
    ImAttachment current = attachment();
    auto content = std::make_shared<ImImageContent>(sourceImage_, current.displayName, options_);
    content->setLocalFile(current.localFile);
    return content;
}

std::shared_ptr<ImMessageBody> ImImageBody::clone() const
{
    auto copy = std::make_shared<ImImageBody>(attachment());
    // The attachment constructor leaves picture and options null, so they are copied here.
    copy->sourceImage_ = sourceImage_;
    copy->options_ = options_;
    return copy;
}
