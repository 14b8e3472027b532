#pragma once

// One body of a message: its kind, its content and, for the kinds that carry a file, the state of
// that file (ImAttachment). The kinds derive from it (ImTextBody, ImImageBody, ...).
//
// Bodies are shared between a message and the views that show it. The kind and the content do not
// change; the attachment state does, as the client uploads and downloads files, so it is kept under
// a lock and every accessor is safe from any thread.

#include "platform/im/ImAttachment.h"
#include "platform/im/ImMessageContent.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class ImMessageBody {
public:
    virtual ~ImMessageBody() = default;
    ImMessageBody(const ImMessageBody&) = delete;
    ImMessageBody& operator=(const ImMessageBody&) = delete;

    ImMessageBodyType bodyType() const { return bodyType_; }
    // The content as the app knows it (for a voice body an ImVoiceContent whose localFile is the
    // attachment's current file); made afresh on every call.
    virtual std::shared_ptr<ImMessageContent> contentObject() const = 0;
    // A body of the same kind and content with a copy of the attachment state.
    virtual std::shared_ptr<ImMessageBody> clone() const = 0;
    bool hasAttachment() const;  // image, video, voice and file bodies

    // Attachment, each read a snapshot
    ImAttachment attachment() const;
    std::string displayName() const { return attachment().displayName; }
    std::string localFile() const { return attachment().localFile; }
    std::string thumbnailFile() const { return attachment().thumbnailFile; }
    std::string remoteUrl() const { return attachment().remoteUrl; }
    std::string thumbnailRemoteUrl() const { return attachment().thumbnailRemoteUrl; }
    CGSize mediaSize() const { return attachment().mediaSize; }
    CGSize thumbSize() const { return attachment().thumbSize; }
    int64_t fileLength() const { return attachment().fileLength; }
    int64_t durationSeconds() const { return attachment().durationSeconds; }
    ImDownloadStatus downloadStatus() const { return attachment().downloadStatus; }
    ImDownloadStatus thumbnailStatus() const { return attachment().thumbnailStatus; }

    // Changes the attachment state in one step under the lock.
    void updateAttachment(const std::function<void(ImAttachment&)>& change);
    void setAttachment(ImAttachment attachment);

protected:
    explicit ImMessageBody(ImMessageBodyType type, ImAttachment attachment = {})
        : bodyType_(type), attachment_(std::move(attachment))
    {
    }

private:
    const ImMessageBodyType bodyType_;
    mutable std::mutex mutex_;
    ImAttachment attachment_;
};
