#pragma once

// MessageModel: the view model of one message row of the chat, a flat copy of what the cells, the
// bubbles and the media and voice handlers need from a messaging-client message: its kind, its side
// of the table, who wrote it (the concierge agent's name and avatar for the concierge's messages),
// its text or its picture, place or voice. MessageModelManager fills it; a plain model is empty.
//
// The delivery state and the message id are read from the message on every access, so a row whose
// message changed state shows the new state without a new model. Everything else is a copy made
// when the model is built; URL properties hold the URL's text, empty for none.
//
// Ownership: the chat screen's row list holds models (std::shared_ptr); a model holds its message
// and body strongly, shared with the messaging client. Thread: built on one thread (the chat
// screen's queue or the main thread) and then used on the main thread; not synchronised itself.

#include "platform/foundation/Value.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImMessageBody.h"
#include "platform/im/ImVoiceContent.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImage.h"

#include <cstdint>
#include <memory>
#include <string>

class MessageModel : public AppObject {
public:
    MessageModel() = default;
    MessageModel(const MessageModel&) = delete;
    MessageModel& operator=(const MessageModel&) = delete;

    // Read from the message on every access
    // The send state of the message now; Pending for a model without a message.
    ImDeliveryState status() const;
    // The message's id; empty for a model without a message.
    std::string messageId() const;
    // Whether the concierge's account wrote it (in a room: the room told so). Nobody else's row
    // speaks with the concierge's names, whatever nickname it took.
    bool isFromConcierge() const;

    // Kind and side
    ImMessageBodyType type() const { return type_; }
    void setType(ImMessageBodyType type) { type_ = type; }
    bool isSender() const { return isSender_; }
    void setIsSender(bool isSender) { isSender_ = isSender; }
    bool isRead() const { return isRead_; }
    void setIsRead(bool isRead) { isRead_ = isRead; }
    ImChatType messageType() const { return messageType_; }
    void setMessageType(ImChatType type) { messageType_ = type; }

    // Who wrote it
    const std::string& headImageURL() const { return headImageURL_; }
    void setHeadImageURL(std::string url) { headImageURL_ = std::move(url); }
    const std::string& nickName() const { return nickName_; }
    void setNickName(std::string name) { nickName_ = std::move(name); }
    const std::string& username() const { return username_; }
    void setUsername(std::string name) { username_ = std::move(name); }

    // Text
    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }
    const std::string& talkUrl() const { return talkUrl_; }
    void setTalkUrl(std::string url) { talkUrl_ = std::move(url); }

    // Image and video
    // Whether a picture's size, as a message claims it, can be a real picture's: each side finite and
    // from 1 to 65535 pixels (a JPEG's largest). Any other size is unknown, and shows as one.
    static bool isPictureSize(CGSize size);
    CGSize size() const { return size_; }
    void setSize(CGSize size) { size_ = size; }
    CGSize thumbnailSize() const { return thumbnailSize_; }
    void setThumbnailSize(CGSize size) { thumbnailSize_ = size; }
    const std::string& imageRemoteURL() const { return imageRemoteURL_; }
    void setImageRemoteURL(std::string url) { imageRemoteURL_ = std::move(url); }
    const std::string& thumbnailRemoteURL() const { return thumbnailRemoteURL_; }
    void setThumbnailRemoteURL(std::string url) { thumbnailRemoteURL_ = std::move(url); }
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
    const std::shared_ptr<UIImage>& thumbnailImage() const { return thumbnailImage_; }
    void setThumbnailImage(std::shared_ptr<UIImage> image) { thumbnailImage_ = std::move(image); }

    // Files
    const std::string& localPath() const { return localPath_; }
    void setLocalPath(std::string path) { localPath_ = std::move(path); }
    const std::string& remotePath() const { return remotePath_; }
    void setRemotePath(std::string path) { remotePath_ = std::move(path); }

    // Voice
    int64_t time() const { return time_; }
    void setTime(int64_t seconds) { time_ = seconds; }
    const std::shared_ptr<ImVoiceContent>& chatVoice() const { return chatVoice_; }
    void setChatVoice(std::shared_ptr<ImVoiceContent> voice) { chatVoice_ = std::move(voice); }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool playing) { isPlaying_ = playing; }
    bool isPlayed() const { return isPlayed_; }
    void setIsPlayed(bool played) { isPlayed_ = played; }

    // Location
    const std::string& address() const { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }
    double latitude() const { return latitude_; }
    void setLatitude(double latitude) { latitude_ = latitude; }
    double longitude() const { return longitude_; }
    void setLongitude(double longitude) { longitude_ = longitude; }

    // The agent, as earlier back ends named it
    const std::string& keeper_nickname() const { return keeper_nickname_; }
    void setKeeper_nickname(std::string name) { keeper_nickname_ = std::move(name); }
    const std::string& keeper_avatar() const { return keeper_avatar_; }
    void setKeeper_avatar(std::string avatar) { keeper_avatar_ = std::move(avatar); }

    // The message itself
    const std::shared_ptr<ImMessageBody>& messageBody() const { return messageBody_; }
    void setMessageBody(std::shared_ptr<ImMessageBody> body) { messageBody_ = std::move(body); }
    const std::shared_ptr<ImMessage>& message() const { return message_; }
    void setMessage(std::shared_ptr<ImMessage> message) { message_ = std::move(message); }

private:
    ImMessageBodyType type_ {};
    bool isSender_ = false;
    bool isRead_ = false;
    ImChatType messageType_ = 0;
    std::string headImageURL_;
    std::string nickName_;
    std::string username_;
    std::string content_;
    CGSize size_;
    CGSize thumbnailSize_;
    std::string imageRemoteURL_;
    std::string thumbnailRemoteURL_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> thumbnailImage_;
    std::string localPath_;
    std::string remotePath_;
    int64_t time_ = 0;
    std::shared_ptr<ImVoiceContent> chatVoice_;
    bool isPlaying_ = false;
    bool isPlayed_ = false;
    std::string address_;
    double latitude_ = 0;
    double longitude_ = 0;
    std::string keeper_nickname_;
    std::string keeper_avatar_;
    std::shared_ptr<ImMessageBody> messageBody_;
    std::shared_ptr<ImMessage> message_;
    std::string talkUrl_;
};
