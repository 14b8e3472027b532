/*
 * Holds a text message's string, moved in once and read back by reference, as content that reports
 * the Text body type.
 */
#pragma once

#include "platform/im/ImMessageContent.h"

#include <string>

// The text of a text message.
class ImTextContent : public ImMessageContent {
public:
    explicit ImTextContent(std::string text) : text_(std::move(text)) {}
    ImMessageBodyType bodyType() const override { return ImMessageBodyType::Text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
