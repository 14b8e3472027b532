#pragma once

// What the app hands the client to build a message body from (ImTextContent, ImImageContent, ...),
// and what a body gives back as its content object. Contents are plain values: they describe, they
// do nothing. Shared (std::shared_ptr) and never changed once made.

#include "platform/im/ImMessageBodyType.h"

class ImMessageContent {
public:
    virtual ~ImMessageContent() = default;
    virtual ImMessageBodyType bodyType() const = 0;
};
