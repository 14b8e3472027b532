#pragma once

#include "platform/im/ImMessageBody.h"

#include <string>

class ImTextBody : public ImMessageBody {
public:
    explicit ImTextBody(std::string text) : ImMessageBody(ImMessageBodyType::Text), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
