#pragma once

// ChatSendHelper: builds the chat's outgoing messages (one body each, for the receiver, with the chat
// type, the encryption flag and the extension) and hands them to the shared messaging client's chat
// service. Each operation returns the message as the service prepared it; the outcome of the send
// reaches the chat service's listeners. Texts leave with their emoji turned into the common codes.
//
// Class operations only, no state; main thread (the chat service may be called from any thread).

#include "platform/foundation/Value.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImVideoContent.h"
#include "platform/im/ImVoiceContent.h"
#include "platform/ui/UIImage.h"

#include <memory>
#include <string>
#include <string_view>

class ChatSendHelper {
public:
    ChatSendHelper() = delete;

    static std::shared_ptr<ImMessage> sendTextMessageWithString(const std::string& text, const std::string& to,
                                                                ImChatType messageType, bool requireEncryption,
                                                                const Value& ext);
    // `text` without what XML 1.0, and so the messaging server, cannot carry: NUL and the C0 controls
    // other than tab, line feed and carriage return, and the noncharacters U+FFFE and U+FFFF. A text
    // holding one would fail on every retry. `removed` counts what was taken out.
    static std::string sendableText(std::string_view text, size_t& removed);
    static std::shared_ptr<ImMessage> sendImageMessageWithImage(std::shared_ptr<UIImage> image, const std::string& to,
                                                                ImChatType messageType, bool requireEncryption,
                                                                const Value& ext);
    static std::shared_ptr<ImMessage> sendVoice(const ImVoiceContent& voice, const std::string& to,
                                                ImChatType messageType, bool requireEncryption, const Value& ext);
    static std::shared_ptr<ImMessage> sendVideo(const ImVideoContent& video, const std::string& to,
                                                ImChatType messageType, bool requireEncryption, const Value& ext);
    static std::shared_ptr<ImMessage> sendLocationLatitude(double latitude, double longitude,
                                                           const std::string& address, const std::string& to,
                                                           ImChatType messageType, bool requireEncryption,
                                                           const Value& ext);

    // Removes `workingFile`, the file a message was made from (a recording, a movie's export), once
    // the history holds a copy of its own: the file is then only a leftover. A message that could not
    // be stored (no session) still points at the file, which its retry needs, and it stays.
    static void removeWorkingCopy(const std::string& workingFile, const std::shared_ptr<ImMessage>& message);

    // The same, for a group chat (1) when `isChatGroup` is set and a single chat (0) otherwise.
    static std::shared_ptr<ImMessage> sendTextMessageWithString(const std::string& text, const std::string& to,
                                                                bool isChatGroup, bool requireEncryption,
                                                                const Value& ext);
    static std::shared_ptr<ImMessage> sendImageMessageWithImage(std::shared_ptr<UIImage> image, const std::string& to,
                                                                bool isChatGroup, bool requireEncryption,
                                                                const Value& ext);
    static std::shared_ptr<ImMessage> sendVoice(const ImVoiceContent& voice, const std::string& to, bool isChatGroup,
                                                bool requireEncryption, const Value& ext);
    static std::shared_ptr<ImMessage> sendVideo(const ImVideoContent& video, const std::string& to, bool isChatGroup,
                                                bool requireEncryption, const Value& ext);
    static std::shared_ptr<ImMessage> sendLocationLatitude(double latitude, double longitude,
                                                           const std::string& address, const std::string& to,
                                                           bool isChatGroup, bool requireEncryption, const Value& ext);

    // A new message for `username` with `body`, its encryption flag, chat type and extension set in
    // that order, handed to the chat service.
    static std::shared_ptr<ImMessage> sendMessage(const std::string& username, std::shared_ptr<ImMessageBody> body,
                                                  ImChatType messageType, bool requireEncryption, const Value& ext);
};
