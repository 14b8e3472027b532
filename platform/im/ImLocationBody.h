/*
 * A location body keeps its content by value, and contentObject() and clone() each build a fresh
 * object from that stored copy, so no caller shares it.
 */
#pragma once

#include "platform/im/ImLocationContent.h"
#include "platform/im/ImMessageBody.h"

// A place: coordinate in degrees and address text.
class ImLocationBody : public ImMessageBody {
public:
    explicit ImLocationBody(const ImLocationContent& content)
        : ImMessageBody(ImMessageBodyType::Location), content_(content)
    {
    }

    double latitude() const { return content_.latitude(); }
    double longitude() const { return content_.longitude(); }
    const std::string& address() const { return content_.address(); }
    std::shared_ptr<ImMessageContent> contentObject() const override
    {
        return std::make_shared<ImLocationContent>(content_);
    }
    std::shared_ptr<ImMessageBody> clone() const override { return std::make_shared<ImLocationBody>(content_); }

private:
    // Const because a body's kind and content never change, so reading it needs no lock.
    const ImLocationContent content_;
};
