/*
 * Bridges voice content and a Voice message body. A content's local file, display name and
 * duration become an attachment. contentObject and clone each build a new object from the body's
 * attachment.
 */
#pragma once

#include "platform/im/ImMessageBody.h"
#include "platform/im/ImVoiceContent.h"

// A voice file with its length in seconds.
class ImVoiceBody : public ImMessageBody {
public:
    explicit ImVoiceBody(const ImVoiceContent& content)
        : ImVoiceBody(ImAttachment::ofLocalFile(content.localFile(), content.displayName(), content.duration()))
    {
    }
    explicit ImVoiceBody(ImAttachment attachment) : ImMessageBody(ImMessageBodyType::Voice, std::move(attachment)) {}

    std::shared_ptr<ImMessageContent> contentObject() const override
    {
        // Each call builds a fresh content object from the attachment as read at that moment;
        // nothing from the original content is kept.
        ImAttachment current = attachment();
        return std::make_shared<ImVoiceContent>(current.localFile, current.displayName, current.durationSeconds);
    }
    std::shared_ptr<ImMessageBody> clone() const override { return std::make_shared<ImVoiceBody>(attachment()); }
};
