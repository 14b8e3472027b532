#pragma once

#include "platform/im/ImMessageBodyType.h"
#include "platform/ui/UIGeometry.h"

#include <cstdint>
#include <string>

// The file side of a message body, as one value: where the attachment and its thumbnail are on
// this device and on the server, how big they are and how far their downloads have come. Bodies
// without a file (text, location, command) keep an empty one.
struct ImAttachment {
    std::string displayName;         // the file name the sender gave
    std::string localFile;           // on this device; empty until there is one
    std::string thumbnailFile;       // on this device; empty until there is one
    std::string remoteUrl;           // on the server; empty until uploaded
    std::string thumbnailRemoteUrl;  // on the server; empty when the server keeps none
    CGSize mediaSize;                // picture size of an image or video, in pixels
    CGSize thumbSize;                // picture size of the thumbnail
    int64_t fileLength = 0;          // bytes
    int64_t durationSeconds = 0;     // voice and video
    ImDownloadStatus downloadStatus = ImDownloadStatus::NotStarted;
    ImDownloadStatus thumbnailStatus = ImDownloadStatus::NotStarted;
    bool operator==(const ImAttachment&) const = default;

    // The attachment of a file about to be sent: it is here, nothing is on the server yet.
    static ImAttachment ofLocalFile(std::string localFile, std::string displayName, int64_t durationSeconds = 0)
    {
        ImAttachment attachment;
        attachment.localFile = std::move(localFile);
        attachment.displayName = std::move(displayName);
        attachment.durationSeconds = durationSeconds;
        return attachment;
    }
};
