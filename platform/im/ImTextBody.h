/*
 * A text body keeps its text as a const member and carries no attachment; contentObject() and
 * clone() each build a fresh object from that text.
 */
#pragma once

#include "platform/im/ImMessageBody.h"
#include "platform/im/ImTextContent.h"

#include <string>

class ImTextBody : public ImMessageBody {
public:
    explicit ImTextBody(std::string text) : ImMessageBody(ImMessageBodyType::Text), text_(std::move(text)) {}
    explicit ImTextBody(const ImTextContent& content) : ImTextBody(content.text()) {}

    const std::string& text() const { return text_; }
    std::shared_ptr<ImMessageContent> contentObject() const override { return std::make_shared<ImTextContent>(text_); }
    std::shared_ptr<ImMessageBody> clone() const override { return std::make_shared<ImTextBody>(text_); }

private:
    const std::string text_;
};
