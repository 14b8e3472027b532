#pragma once

#include "platform/im/ImMessageContent.h"

#include <cstdint>
#include <string>

// A recorded voice file to send, or a voice body's content object (then `localFile` is the
// attachment's file on this device, empty until it is downloaded).
class ImVoiceContent : public ImMessageContent {
public:
    ImVoiceContent(std::string localFile, std::string displayName, int64_t durationSeconds)
        : localFile_(std::move(localFile)), displayName_(std::move(displayName)), duration_(durationSeconds)
    {
    }
    ImMessageBodyType bodyType() const override { return ImMessageBodyType::Voice; }

    const std::string& localFile() const { return localFile_; }
    const std::string& displayName() const { return displayName_; }
    int64_t duration() const { return duration_; }  // whole seconds

private:
    std::string localFile_;
    std::string displayName_;
    int64_t duration_ = 0;
};
