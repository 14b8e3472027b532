#pragma once

#include "platform/im/ImImageContent.h"
#include "platform/im/ImMessageBody.h"

// An image: the picture's file, a thumbnail, their sizes and downloads. A body made from an
// ImImageContent also keeps the content's picture and options, which the client encodes when it
// sends the message.
class ImImageBody : public ImMessageBody {
public:
    explicit ImImageBody(const ImImageContent& content);
    explicit ImImageBody(ImAttachment attachment) : ImMessageBody(ImMessageBodyType::Image, std::move(attachment)) {}

    const std::shared_ptr<UIImage>& sourceImage() const { return sourceImage_; }  // null unless made to send
    const std::shared_ptr<const ImImageOptions>& options() const { return options_; }
    std::shared_ptr<ImMessageContent> contentObject() const override;
    std::shared_ptr<ImMessageBody> clone() const override;

private:
    std::shared_ptr<UIImage> sourceImage_;
    std::shared_ptr<const ImImageOptions> options_;
};
