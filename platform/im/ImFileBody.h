#pragma once

#include "platform/im/ImMessageBody.h"

// Any other file. The app sends none; received ones are kept and can be downloaded.
class ImFileBody : public ImMessageBody {
public:
    explicit ImFileBody(ImAttachment attachment) : ImMessageBody(ImMessageBodyType::File, std::move(attachment)) {}

    // A file body has no content class of its own; it answers with none.
    std::shared_ptr<ImMessageContent> contentObject() const override { return nullptr; }
    std::shared_ptr<ImMessageBody> clone() const override { return std::make_shared<ImFileBody>(attachment()); }
};
