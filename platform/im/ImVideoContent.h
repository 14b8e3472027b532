#pragma once

#include "platform/im/ImMessageContent.h"

#include <cstdint>
#include <string>

// A video file to send, or a video body's content object.
class ImVideoContent : public ImMessageContent {
public:
    ImVideoContent(std::string localFile, std::string displayName, int64_t durationSeconds = 0)
        : localFile_(std::move(localFile)), displayName_(std::move(displayName)), duration_(durationSeconds)
    {
    }
    ImMessageBodyType bodyType() const override { return ImMessageBodyType::Video; }

    const std::string& localFile() const { return localFile_; }  // empty when there is no file
    const std::string& displayName() const { return displayName_; }
    int64_t duration() const { return duration_; }  // whole seconds; 0 when unknown

private:
    std::string localFile_;
    std::string displayName_;
    int64_t duration_ = 0;
};
