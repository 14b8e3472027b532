/*
 * Builds the concierge's picture, movie, voice and place message bodies and sends pictures, movies
 * and places through the scripted server. Each body function checks its input, reads the file
 * whole through ImAttachmentFiles, stores the bytes through a PutFile callback, and returns a
 * body. When it cannot, it returns null and fills in `problem`. The send functions pair a body
 * with scriptedPut over the same server that then receives the message, so the stored addresses
 * resolve there. deliver wraps the body in a markable message, or hands back the problem text when
 * there is no body.
 */
#include "service/ConciergeMedia.h"

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"
#include "platform/media/MovieFile.h"
#include "platform/ui/ImageCodec.h"
#include "service/voice/ConciergeVoice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

namespace {

constexpr int kThumbnailSide = 200;

// A JPEG of at most kThumbnailSide pixels a side, or nothing when there are no pixels.
std::optional<Data> thumbnailOf(const std::optional<Bitmap>& picture, CGSize& size)
{
    // Writes `size` only when it returns a JPEG, so a caller's thumbSize keeps its earlier value
    // when there is no picture or it has no pixels.
    if (!picture || picture->isEmpty())
        return std::nullopt;
    Bitmap thumbnail = ImageCodec::scaledToFit(*picture, kThumbnailSide);
    size = {double(thumbnail.width), double(thumbnail.height)};
    return ImageCodec::encodeJpeg(thumbnail, 0.7);
}

// Puts the file and its thumbnail on the server; the attachment that points at them, or nothing
// when the server did not take the file.
std::optional<ImAttachment> putFiles(const ConciergeMedia::PutFile& put, const std::string& path, Data bytes,
                                     const std::optional<Bitmap>& picture)
{
    ImAttachment attachment;
    // Only the last path component names the file: "/media/tour.jpg" gives "tour.jpg" and a
    // thumbnail stored as "tour.jpg.thumb.jpg".
    attachment.displayName = std::filesystem::path(path).filename().string();
    attachment.fileLength = int64_t(bytes.bytes.size());
    if (picture)
        attachment.mediaSize = {double(picture->width), double(picture->height)};
    // A thumbnail the server refuses leaves thumbnailRemoteUrl empty but still yields an
    // attachment; only a refused main file yields nothing. The thumbnail is put first, so it is
    // already stored when the main file is then refused.
    if (std::optional<Data> thumbnail = thumbnailOf(picture, attachment.thumbSize))
        attachment.thumbnailRemoteUrl = put(attachment.displayName + ".thumb.jpg", std::move(*thumbnail)).value_or("");
    std::optional<std::string> url = put(attachment.displayName, std::move(bytes));
    if (!url)
        return std::nullopt;
    attachment.remoteUrl = *url;
    return attachment;
}

// Returns `problem` unchanged when there is no body, else an empty string once the message is
// handed over; the send functions report success by that empty return.
std::string deliver(ScriptedImTransport& server, const std::string& sender, std::shared_ptr<ImMessageBody> body,
                    const std::string& problem, const Value& extension)
{
    if (!body)
        return problem;
    auto message = std::make_shared<ImMessage>();
    message->setSender(sender);
    message->setBodies({std::move(body)});
    if (!extension.isNull())
        message->setExtension(extension);
    message->setMarkable(true);  // the service's chat client wants to see what was read
    server.receiveMessage(std::move(message));
    return {};
}

}  // namespace

std::string ConciergeMedia::picturePath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "service/media/concierge-picture.jpg").string();
}

std::string ConciergeMedia::moviePath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "service/media/concierge-movie.mp4").string();
}

ConciergeMedia::Place ConciergeMedia::meetingPlace()
{
    return {39.9087, 116.3975, "北京市东城区天安门广场"};
}

std::shared_ptr<ImMessageBody> ConciergeMedia::imageBody(const std::string& path, const PutFile& put, std::string& problem)
{
    // The read and the signature check come before decoding, so an oversized file and a file of
    // another format each fail with their own message.
    std::optional<Data> bytes = ImAttachmentFiles::read(path, kMaxFileBytes);
    if (!bytes) {
        problem = "cannot read " + path + " (or it is larger than 32 MB)";
        return nullptr;
    }
    if (!ImageCodec::hasPictureSignature(*bytes)) {
        problem = path + " is not a PNG or JPEG picture";
        return nullptr;
    }
    // A picture whose pixels cannot be read still goes out, as a peer's damaged file would; only its
    // thumbnail is left out.
    std::optional<Bitmap> picture = ImageCodec::decode(*bytes);
    // `picture` may be empty here, in which case putFiles sets neither mediaSize nor a thumbnail.
    std::optional<ImAttachment> attachment = putFiles(put, path, std::move(*bytes), picture);
    if (!attachment) {
        problem = "the messaging server did not take " + path;
        return nullptr;
    }
    return std::make_shared<ImImageBody>(*attachment);
}

std::shared_ptr<ImMessageBody> ConciergeMedia::videoBody(const std::string& path, const PutFile& put, std::string& problem)
{
    // Probing first rejects a file with no video stream without loading up to kMaxFileBytes of it.
    std::optional<MovieInfo> info = MovieFile::probe(path);
    if (!info || !info->hasVideo) {
        problem = path + " is not a movie";
        return nullptr;
    }
    std::optional<Data> bytes = ImAttachmentFiles::read(path, kMaxFileBytes);
    if (!bytes) {
        problem = "cannot read " + path + " (or it is larger than 32 MB)";
        return nullptr;
    }
    // The first frame feeds only the thumbnail and a provisional mediaSize, which the probed width
    // and height replace below.
    std::optional<ImAttachment> attachment = putFiles(put, path, std::move(*bytes), MovieFile::firstFrame(path));
    if (!attachment) {
        problem = "the messaging server did not take " + path;
        return nullptr;
    }
    attachment->mediaSize = {double(info->width), double(info->height)};
    // Rounded up, so 12.3 seconds becomes 13 and a clip shorter than a second still counts as 1.
    attachment->durationSeconds = int64_t(std::ceil(info->durationSeconds));
    return std::make_shared<ImVideoBody>(*attachment);
}

std::shared_ptr<ImMessageBody> ConciergeMedia::voiceBody(const std::string& amrPath, const PutFile& put,
                                                         std::string& problem)
{
    std::optional<Data> bytes = ImAttachmentFiles::read(amrPath, kMaxFileBytes);
    // A missing or oversized file short-circuits to no length, so it gets the same message as a
    // file whose length cannot be read.
    std::optional<int64_t> seconds = bytes ? ConciergeVoice::durationSeconds(*bytes) : std::nullopt;
    if (!seconds) {
        problem = "\"" + amrPath + "\" is no AMR voice file that can be read";
        return nullptr;
    }
    ImAttachment attachment;
    // The same name for every voice file; the counter in each stored address keeps the files
    // apart.
    attachment.displayName = "audio.amr";
    attachment.fileLength = int64_t(bytes->bytes.size());
    attachment.durationSeconds = *seconds;
    std::optional<std::string> url = put(attachment.displayName, std::move(*bytes));
    if (!url) {
        problem = "the messaging server did not take " + amrPath;
        return nullptr;
    }
    attachment.remoteUrl = *url;
    return std::make_shared<ImVoiceBody>(attachment);
}

std::shared_ptr<ImMessageBody> ConciergeMedia::locationBody(double latitude, double longitude,
                                                            const std::string& address, std::string& problem)
{
    // isfinite comes first because NaN fails every comparison and would slip past the range test;
    // the bounds are inclusive, so exactly 90 or -180 is accepted.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180) {
        problem = "a place is a latitude from -90 to 90 and a longitude from -180 to 180";
        return nullptr;
    }
    return std::make_shared<ImLocationBody>(ImLocationContent(latitude, longitude, address));
}

ConciergeMedia::PutFile ConciergeMedia::scriptedPut(ScriptedImTransport& server)
{
    // The returned function holds `server` by reference and must not be called once the server is
    // gone; the send functions use it only inside their own call.
    return [&server](const std::string& name, Data bytes) -> std::optional<std::string> {
        static std::atomic<unsigned> counter{0};
        std::string url = "im://concierge/files/" + std::to_string(++counter) + "/" + name;
        server.putFile(url, std::move(bytes));
        return url;
    };
}

std::string ConciergeMedia::sendImage(ScriptedImTransport& server, const std::string& sender, const std::string& path,
                                      const Value& extension)
{
    std::string problem;
    auto body = imageBody(path, scriptedPut(server), problem);
    return deliver(server, sender, std::move(body), problem, extension);
}

std::string ConciergeMedia::sendVideo(ScriptedImTransport& server, const std::string& sender, const std::string& path,
                                      const Value& extension)
{
    std::string problem;
    auto body = videoBody(path, scriptedPut(server), problem);
    return deliver(server, sender, std::move(body), problem, extension);
}

std::string ConciergeMedia::sendLocation(ScriptedImTransport& server, const std::string& sender, double latitude,
                                         double longitude, const std::string& address, const Value& extension)
{
    std::string problem;
    auto body = locationBody(latitude, longitude, address, problem);
    return deliver(server, sender, std::move(body), problem, extension);
}
