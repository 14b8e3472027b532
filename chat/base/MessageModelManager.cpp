#include "chat/base/MessageModelManager.h"

#include "chat/base/ConvertToCommonEmoticonsHelper.h"
#include "core/base/AppConfig.h"
#include "platform/foundation/Bundle.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImTextBody.h"

#include <cmath>
#include <cstring>

namespace {

// The text the link of a text message adds to it.
constexpr const char* detailsSuffix = "详情";

// The account whose messages are the user's own: the logged-in one, or the one whose session was
// taken over or never began, whose failed sends still show on the user's side.
std::string loginName()
{
    return ImClient::shared().chatService().account();
}

// A room member the app does not know is named by its address in the room, "room@service/nickname"
// (ImMessage::groupSender): it shows by its nickname. An account shows as it is.
std::string memberName(const std::string& member)
{
    size_t slash = member.find('/');
    return slash == std::string::npos ? member : member.substr(slash + 1);
}

const std::string& textOr(const Value& value, const std::string& fallback)
{
    return value.isString() ? value.asString() : fallback;
}

// A text as it may stand in a URL: bytes that may not (space, controls, bytes outside ASCII and
// "\"<>\\^`{}|") become "%XX"; everything else, "%" and "#" included, stays, so a path that is
// already encoded is not encoded again.
std::string percentEncodedForUrl(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (unsigned char c : text) {
        bool mayStand = c > 0x20 && c < 0x7F && !std::strchr("\"<>\\^`{}|", c);
        if (mayStand) {
            encoded += char(c);
            continue;
        }
        encoded += '%';
        encoded += hex[c >> 4];
        encoded += hex[c & 0x0F];
    }
    return encoded;
}

// The agent's avatar and name: from the "weichat" extension of the customer-service back end, or
// else from the "keeper_*" members that came before it. A missing avatar leaves no address, so the
// cell keeps its placeholder and nothing is fetched.
void setConciergeFields(MessageModel& model, const Value& extension)
{
    static const std::string none;
    const Value& weichat = extension["weichat"];
    std::string avatar;
    if (weichat.isDictionary() && weichat.count() > 0) {
        const Value& agent = weichat["agent"];
        const std::string& path = textOr(agent["avatar"], none);
        if (!path.empty())
            avatar = AppConfig::customerServiceImageHost() + "/ossimages" + path;
        model.setUsername(textOr(agent["userNickname"], none));
    } else {
        avatar = textOr(extension["keeper_avatar"], none);
        model.setUsername(textOr(extension["keeper_nickname"], none));
    }
    model.setHeadImageURL(percentEncodedForUrl(avatar));
}

// The text of a message that is a JSON object of the back end: its "content", and its "url" as the
// row's link with "详情" after the text. Any other text shows as it is.
void setTextFields(MessageModel& model, const ImMessageBody& body)
{
    const auto* textBody = dynamic_cast<const ImTextBody*>(&body);
    std::string text = textBody ? ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value(textBody->text())) : "";
    size_t first = text.find_first_not_of(" \t\r\n");
    Value object = first != std::string::npos && text[first] == '{' ? Value::fromJson(text) : Value();
    if (!object.isDictionary() || object.count() == 0) {
        model.setContent(std::move(text));
        return;
    }
    const Value& content = object["content"];
    std::string shown = content.isString() ? content.asString()
                        : content.isNil() || content.isNull() ? std::string()
                                                              : content.description();
    const Value& url = object["url"];
    if (url.isString() && !url.asString().empty()) {
        model.setTalkUrl(url.asString());
        shown += detailsSuffix;
    }
    model.setContent(std::move(shown));
}

// A size that no picture has (not finite, zero, negative, larger than any) is unknown: the bubble
// then takes its own square.
CGSize pictureSizeOf(CGSize claimed)
{
    return MessageModel::isPictureSize(claimed) ? claimed : CGSize{};
}

std::shared_ptr<UIImage> pictureAt(const std::string& path)
{
    return path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
}

// The bubble of a received picture without its thumbnail fetches the picture's address itself: only
// a contact's, and only while its thumbnail has not failed. A stranger's address, or one that already
// failed, is fetched when the person taps the picture, not at every showing of the row.
void setImageFields(MessageModel& model, const ImMessage& message, const ImMessageBody& body)
{
    model.setThumbnailSize(pictureSizeOf(body.thumbSize()));
    model.setSize(pictureSizeOf(body.mediaSize()));
    model.setLocalPath(body.localFile());
    std::string thumbnail = body.thumbnailFile();
    model.setThumbnailImage(pictureAt(thumbnail));
    if (model.isSender())
        model.setImage(pictureAt(thumbnail));
    else if (body.thumbnailStatus() != ImDownloadStatus::Failed && ImClient::shared().chatService().isFromContact(message))
        model.setImageRemoteURL(body.remoteUrl());
}

// A video row shows the video's first picture: its path and picture are the thumbnail's.
void setVideoFields(MessageModel& model, const ImMessageBody& body)
{
    model.setThumbnailSize(pictureSizeOf(body.mediaSize()));
    model.setSize(pictureSizeOf(body.mediaSize()));
    model.setLocalPath(body.thumbnailFile());
    model.setThumbnailImage(pictureAt(body.thumbnailFile()));
    model.setImage(model.thumbnailImage());
}

// A place off the globe (a degree not finite or out of range) is unknown and stays at 0, 0, where
// the map also puts a centre it cannot read.
void setLocationFields(MessageModel& model, const ImMessageBody& body)
{
    const auto* place = dynamic_cast<const ImLocationBody*>(&body);
    if (!place)
        return;
    model.setAddress(place->address());
    double latitude = place->latitude();
    double longitude = place->longitude();
    bool onTheGlobe = std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90
                      && std::fabs(longitude) <= 180;
    if (!onTheGlobe)
        return;
    model.setLatitude(latitude);
    model.setLongitude(longitude);
}

// Whether the voice was played once lives in the message's extension. A message without any gets
// {"isPlayed": false}, stored at once; one that has an extension keeps it as it is.
void setVoiceFields(MessageModel& model, ImMessage& message, const ImMessageBody& body)
{
    // A length no voice has is unknown (0): the bubble then shows none.
    constexpr int64_t kLongestVoiceSeconds = 24 * 60 * 60;
    int64_t seconds = body.durationSeconds();
    model.setTime(seconds > 0 && seconds <= kLongestVoiceSeconds ? seconds : 0);
    model.setChatVoice(std::dynamic_pointer_cast<ImVoiceContent>(body.contentObject()));
    bool added = false;
    message.updateState([&](ImMessage::State& state) {
        if (!state.extension.isNil())
            return;
        state.extension = Value::dictionary({ { "isPlayed", false } });
        added = true;
    });
    if (added)
        message.saveExtension();
    else
        model.setIsPlayed(message.extension()["isPlayed"].asBool());
    model.setLocalPath(body.localFile());
    model.setRemotePath(body.remoteUrl());
}

}  // namespace

std::shared_ptr<MessageModel> MessageModelManager::modelWithMessage(const std::shared_ptr<ImMessage>& message)
{
    auto model = std::make_shared<MessageModel>();
    if (!message)
        return model;
    std::shared_ptr<ImMessageBody> body = message->firstBody();
    std::string login = loginName();
    const std::string& senderName = message->chatType() != ImChat::Single ? message->groupSender() : message->sender();

    model->setIsRead(message->readLocally());
    model->setMessageBody(body);
    model->setMessage(message);
    model->setType(body ? body->bodyType() : ImMessageBodyType {});
    model->setIsSender(!login.empty() && login == senderName);
    model->setIsPlaying(false);
    model->setMessageType(message->chatType());
    model->setUsername(memberName(senderName));
    // Anyone in a room may take the concierge's name as a nickname: whoever the room does not tell
    // us is the concierge shows marked as the room member it is, the mark first, where it stays
    // seen when the name is cut.
    if (model->messageType() != ImChat::Single && !model->isSender() && !model->isFromConcierge())
        model->setUsername(Bundle::mainBundle().localizedStringForKey("chatroom.memberMark", "") + model->username());

    if (model->isFromConcierge())
        setConciergeFields(*model, message->extension());

    if (!body)
        return model;
    switch (body->bodyType()) {
    case ImMessageBodyType::Text: setTextFields(*model, *body); break;
    case ImMessageBodyType::Image: setImageFields(*model, *message, *body); break;
    case ImMessageBodyType::Video: setVideoFields(*model, *body); break;
    case ImMessageBodyType::Location: setLocationFields(*model, *body); break;
    case ImMessageBodyType::Voice: setVoiceFields(*model, *message, *body); break;
    default: break;
    }
    return model;
}

Value MessageModelManager::dictionaryWithJsonString3(const std::string& text) const
{
    if (text.empty())
        return Value();
    return Value::fromJson(text);
}
