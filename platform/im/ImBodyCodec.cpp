/*
 * Converts message bodies to and from Value dictionaries and JSON lists. toValue writes a "type"
 * key, the attachment fields when the body has them, and each kind's own fields; fromValue
 * switches on "type" to rebuild the right body class. The wire pair runs each dictionary through
 * wireOnly in both directions, so device-local keys are dropped before readAttachment fills them
 * with defaults. Null bodies and unreadable items are dropped from lists.
 */
#include "platform/im/ImBodyCodec.h"

#include "platform/im/ImCommandBody.h"
#include "platform/im/ImFileBody.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"

namespace {

ImDownloadStatus statusFrom(const Value& value)
{
    // NotStarted is the fallback for a missing or non-integer field.
    int64_t number = value.asInteger(static_cast<int64_t>(ImDownloadStatus::NotStarted));
    // Values outside 0..3 also read as NotStarted.
    if (number < 0 || number > 3)
        return ImDownloadStatus::NotStarted;
    // A download cut off by the end of the process never finishes: read it as not started.
    if (number == static_cast<int64_t>(ImDownloadStatus::Downloading))
        return ImDownloadStatus::NotStarted;
    return static_cast<ImDownloadStatus>(number);
}

void writeAttachment(const ImAttachment& attachment, Value& value)
{
    value.set("displayName", attachment.displayName);
    value.set("localFile", attachment.localFile);
    value.set("thumbnailFile", attachment.thumbnailFile);
    value.set("remoteUrl", attachment.remoteUrl);
    value.set("thumbnailRemoteUrl", attachment.thumbnailRemoteUrl);
    value.set("width", attachment.mediaSize.width);
    value.set("height", attachment.mediaSize.height);
    value.set("thumbWidth", attachment.thumbSize.width);
    value.set("thumbHeight", attachment.thumbSize.height);
    value.set("fileLength", attachment.fileLength);
    value.set("duration", attachment.durationSeconds);
    // Statuses are stored as integers, which statusFrom reads back.
    value.set("downloadStatus", static_cast<int64_t>(attachment.downloadStatus));
    value.set("thumbnailStatus", static_cast<int64_t>(attachment.thumbnailStatus));
}

// Keys must match writeAttachment and kWireFields; a key that is absent takes the accessor's
// default.
ImAttachment readAttachment(const Value& value)
{
    ImAttachment attachment;
    attachment.displayName = value["displayName"].asString();
    attachment.localFile = value["localFile"].asString();
    attachment.thumbnailFile = value["thumbnailFile"].asString();
    attachment.remoteUrl = value["remoteUrl"].asString();
    attachment.thumbnailRemoteUrl = value["thumbnailRemoteUrl"].asString();
    attachment.mediaSize = {value["width"].asDouble(), value["height"].asDouble()};
    attachment.thumbSize = {value["thumbWidth"].asDouble(), value["thumbHeight"].asDouble()};
    attachment.fileLength = value["fileLength"].asInteger();
    attachment.durationSeconds = value["duration"].asInteger();
    attachment.downloadStatus = statusFrom(value["downloadStatus"]);
    attachment.thumbnailStatus = statusFrom(value["thumbnailStatus"]);
    return attachment;
}

// The fields a receiver needs; every other field is this device's own.
Value wireOnly(const Value& value)
{
    static const char* const kWireFields[] = {"type",   "text",      "latitude",   "longitude",   "address",
                                              "action", "remoteUrl", "thumbnailRemoteUrl", "width", "height",
                                              "thumbWidth", "thumbHeight", "fileLength", "duration"};
    // Anything that is not a dictionary becomes a default Value, which fromValue then rejects.
    if (!value.isDictionary())
        return Value();
    Value wire = Value::dictionary({});
    // Fields such as localFile, displayName and the download statuses are left out, so a wire body
    // is read back with them empty or NotStarted.
    for (const char* field : kWireFields) {
        if (value.contains(field))
            wire.set(field, value[field]);
    }
    return wire;
}

}  // namespace

Value ImBodyCodec::toValue(const ImMessageBody& body)
{
    Value value = Value::dictionary({{"type", static_cast<int64_t>(body.bodyType())}});
    // Image, video, voice and file bodies carry all their data in the attachment fields.
    if (body.hasAttachment())
        writeAttachment(body.attachment(), value);
    if (auto* text = dynamic_cast<const ImTextBody*>(&body))
        value.set("text", text->text());
    if (auto* location = dynamic_cast<const ImLocationBody*>(&body)) {
        value.set("latitude", location->latitude());
        value.set("longitude", location->longitude());
        value.set("address", location->address());
    }
    if (auto* command = dynamic_cast<const ImCommandBody*>(&body))
        value.set("action", command->action());
    return value;
}

std::shared_ptr<ImMessageBody> ImBodyCodec::fromValue(const Value& value)
{
    if (!value.isDictionary())
        return nullptr;
    // A type that matches no case falls out of the switch to nullptr.
    switch (static_cast<ImMessageBodyType>(value["type"].asInteger())) {
    case ImMessageBodyType::Text:
        return std::make_shared<ImTextBody>(value["text"].asString());
    case ImMessageBodyType::Image:
        return std::make_shared<ImImageBody>(readAttachment(value));
    case ImMessageBodyType::Video:
        return std::make_shared<ImVideoBody>(readAttachment(value));
    case ImMessageBodyType::Location:
        return std::make_shared<ImLocationBody>(ImLocationContent(
            value["latitude"].asDouble(), value["longitude"].asDouble(), value["address"].asString()));
    case ImMessageBodyType::Voice:
        return std::make_shared<ImVoiceBody>(readAttachment(value));
    case ImMessageBodyType::File:
        return std::make_shared<ImFileBody>(readAttachment(value));
    case ImMessageBodyType::Command:
        return std::make_shared<ImCommandBody>(value["action"].asString());
    }
    return nullptr;
}

std::string ImBodyCodec::toJson(const std::vector<std::shared_ptr<ImMessageBody>>& bodies)
{
    return listJson(bodies, false);
}

std::vector<std::shared_ptr<ImMessageBody>> ImBodyCodec::fromJson(std::string_view json)
{
    return listFromJson(json, false);
}

std::string ImBodyCodec::toWireJson(const std::vector<std::shared_ptr<ImMessageBody>>& bodies)
{
    return listJson(bodies, true);
}

std::vector<std::shared_ptr<ImMessageBody>> ImBodyCodec::fromWireJson(std::string_view json)
{
    return listFromJson(json, true);
}

std::string ImBodyCodec::listJson(const std::vector<std::shared_ptr<ImMessageBody>>& bodies, bool wire)
{
    Value list = Value(Value::Array{});
    for (const auto& body : bodies) {
        // Null entries are skipped, so the list may be shorter than bodies.
        if (body)
            list.append(wire ? wireOnly(toValue(*body)) : toValue(*body));
    }
    return list.toJson();
}

std::vector<std::shared_ptr<ImMessageBody>> ImBodyCodec::listFromJson(std::string_view json, bool wire)
{
    std::vector<std::shared_ptr<ImMessageBody>> bodies;
    Value list = Value::fromJson(json);
    for (const Value& item : list.asArray()) {
        // Items that give no body are dropped, so the result may be shorter than the JSON list.
        if (auto body = fromValue(wire ? wireOnly(item) : item))
            bodies.push_back(std::move(body));
    }
    return bodies;
}
