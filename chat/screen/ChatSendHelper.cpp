/*
 * Builds each outgoing chat message around one body and hands it to the shared client's chat
 * service. Each typed entry point wraps its content in the matching body class and ends in
 * sendMessage, which sets the encryption flag, chat type and extension before sendAsync. The
 * overloads taking isChatGroup only map that flag to a chat type and call the typed ones. Text has
 * its emoji converted before it is wrapped, and images get compression options. sendableText and
 * removeWorkingCopy are separate helpers used around sending: the first strips what the server
 * cannot carry, the second deletes a source file once the message no longer points at it.
 */
#include "chat/screen/ChatSendHelper.h"

#include "chat/base/ConvertToCommonEmoticonsHelper.h"
#include "chat/screen/ChatImageOptions.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"

#include <filesystem>

namespace {

// Passed to setCompressionQuality for every image sent through sendImageMessageWithImage.
constexpr double kImageQuality = 0.6;

// Maps the flag overloads onto the two chat types only; any other type, such as a room, can be
// sent only through the ImChatType overloads.
ImChatType chatTypeOf(bool isChatGroup)
{
    return isChatGroup ? ImChat::Group : ImChat::Single;
}

} // namespace

std::shared_ptr<ImMessage> ChatSendHelper::sendTextMessageWithString(const std::string& text, const std::string& to,
                                                                     ImChatType messageType, bool requireEncryption,
                                                                     const Value& ext)
{
    // The emoji are converted before the body is built, so the returned message holds the
    // converted text, not the text that was typed.
    ImTextContent content(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text));
    return sendMessage(to, std::make_shared<ImTextBody>(content), messageType, requireEncryption, ext);
}

std::string ChatSendHelper::sendableText(std::string_view text, size_t& removed)
{
    // The counter is reset first, so a caller's value never carries over from an earlier call.
    removed = 0;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes below 0x20 are dropped, except tab, line feed and carriage return. Every byte of
        // 0x20 and above passes, including all UTF-8 lead and continuation bytes. Example:
        // "a\x01b\n" gives "ab\n" with removed at 1.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            ++removed;
            continue;
        }
        // Near the end, substr yields fewer than three bytes and so never matches. A match is the
        // three-byte UTF-8 form of U+FFFE or U+FFFF and counts as one removal.
        if (std::string_view rest = text.substr(i, 3); rest == "\xEF\xBF\xBE" || rest == "\xEF\xBF\xBF") {
            ++removed;
            // Together with the loop's own increment, this skips all three bytes of the matched
            // sequence.
            i += 2;
            continue;
        }
        out += char(byte);
    }
    return out;
}

std::shared_ptr<ImMessage> ChatSendHelper::sendImageMessageWithImage(std::shared_ptr<UIImage> image,
                                                                     const std::string& to, ImChatType messageType,
                                                                     bool requireEncryption, const Value& ext)
{
    auto options = std::make_shared<ChatImageOptions>();
    options->setCompressionQuality(kImageQuality);
    ImImageContent content(std::move(image), "image", options);
    return sendMessage(to, std::make_shared<ImImageBody>(content), messageType, requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendVoice(const ImVoiceContent& voice, const std::string& to,
                                                     ImChatType messageType, bool requireEncryption, const Value& ext)
{
    return sendMessage(to, std::make_shared<ImVoiceBody>(voice), messageType, requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendVideo(const ImVideoContent& video, const std::string& to,
                                                     ImChatType messageType, bool requireEncryption, const Value& ext)
{
    return sendMessage(to, std::make_shared<ImVideoBody>(video), messageType, requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendLocationLatitude(double latitude, double longitude,
                                                                const std::string& address, const std::string& to,
                                                                ImChatType messageType, bool requireEncryption,
                                                                const Value& ext)
{
    ImLocationContent content(latitude, longitude, address);
    return sendMessage(to, std::make_shared<ImLocationBody>(content), messageType, requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendTextMessageWithString(const std::string& text, const std::string& to,
                                                                     bool isChatGroup, bool requireEncryption,
                                                                     const Value& ext)
{
    return sendTextMessageWithString(text, to, chatTypeOf(isChatGroup), requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendImageMessageWithImage(std::shared_ptr<UIImage> image,
                                                                     const std::string& to, bool isChatGroup,
                                                                     bool requireEncryption, const Value& ext)
{
    return sendImageMessageWithImage(std::move(image), to, chatTypeOf(isChatGroup), requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendVoice(const ImVoiceContent& voice, const std::string& to,
                                                     bool isChatGroup, bool requireEncryption, const Value& ext)
{
    return sendVoice(voice, to, chatTypeOf(isChatGroup), requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendVideo(const ImVideoContent& video, const std::string& to,
                                                     bool isChatGroup, bool requireEncryption, const Value& ext)
{
    return sendVideo(video, to, chatTypeOf(isChatGroup), requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendLocationLatitude(double latitude, double longitude,
                                                                const std::string& address, const std::string& to,
                                                                bool isChatGroup, bool requireEncryption,
                                                                const Value& ext)
{
    return sendLocationLatitude(latitude, longitude, address, to, chatTypeOf(isChatGroup), requireEncryption, ext);
}

std::shared_ptr<ImMessage> ChatSendHelper::sendMessage(const std::string& username,
                                                       std::shared_ptr<ImMessageBody> body, ImChatType messageType,
                                                       bool requireEncryption, const Value& ext)
{
    // The message carries exactly one body, addressed to username whatever chat type is set next.
    auto message = std::make_shared<ImMessage>(username, std::vector<std::shared_ptr<ImMessageBody>>{std::move(body)});
    // The flag, type and extension are all set before sendAsync, so the service receives the
    // finished message.
    message->setEncrypted(requireEncryption);
    message->setChatType(messageType);
    message->setExtension(ext);
    // Returns what the service gives back. The send's outcome arrives later through the chat
    // service's listeners, not here.
    return ImClient::shared().chatService().sendAsync(std::move(message));
}

void ChatSendHelper::removeWorkingCopy(const std::string& workingFile, const std::shared_ptr<ImMessage>& message)
{
    // The file stays when the message is null, has no first body, has a body with no local file,
    // or has a body still pointing at workingFile.
    auto body = message ? message->firstBody() : nullptr;
    if (!body || body->localFile().empty() || body->localFile() == workingFile)
        return;
    // A failed removal is reported into the error_code and ignored, so nothing throws for a
    // missing file.
    std::error_code ignored;
    std::filesystem::remove(workingFile, ignored);
}
