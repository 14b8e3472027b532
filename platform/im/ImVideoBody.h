/*
 * Bridges video content and a Video message body. A content's local file, display name and
 * duration become an attachment. contentObject and clone each build a new object from the body's
 * attachment.
 */
#pragma once

#include "platform/im/ImMessageBody.h"
#include "platform/im/ImVideoContent.h"

// A video file with its length in seconds and a thumbnail picture.
class ImVideoBody : public ImMessageBody {
public:
    explicit ImVideoBody(const ImVideoContent& content)
        : ImVideoBody(ImAttachment::ofLocalFile(content.localFile(), content.displayName(), content.duration()))
    {
    }
    explicit ImVideoBody(ImAttachment attachment) : ImMessageBody(ImMessageBodyType::Video, std::move(attachment)) {}

    std::shared_ptr<ImMessageContent> contentObject() const override
    {
        // Each call builds a fresh content object from the attachment as read at that moment;
        // nothing from the original content is kept.
        ImAttachment current = attachment();
        return std::make_shared<ImVideoContent>(current.localFile, current.displayName, current.durationSeconds);
    }
    std::shared_ptr<ImMessageBody> clone() const override { return std::make_shared<ImVideoBody>(attachment()); }
};
