#include "service/ConciergeMedia.h"

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImVideoBody.h"
#include "platform/media/ImageCodec.h"
#include "platform/media/MovieFile.h"
#include "platform/ui/UIImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

namespace {

constexpr int kThumbnailSide = 200;

std::string nextAddress(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return "im://concierge/files/" + std::to_string(++counter) + "/" +
           std::filesystem::path(path).filename().string();
}

// A JPEG of at most kThumbnailSide pixels a side, or nothing when there are no pixels.
std::optional<Data> thumbnailOf(const std::optional<Bitmap>& picture, CGSize& size)
{
    if (!picture || picture->isEmpty())
        return std::nullopt;
    double factor = std::min(1.0, double(kThumbnailSide) / std::max(picture->width, picture->height));
    int width = std::max(1, int(std::lround(picture->width * factor)));
    int height = std::max(1, int(std::lround(picture->height * factor)));
    size = {double(width), double(height)};
    return ImageCodec::encodeJpeg(ImageCodec::scale(*picture, width, height), 0.7);
}

void deliver(ScriptedImTransport& server, const std::string& sender, std::shared_ptr<ImMessageBody> body,
             const Value& extension)
{
    auto message = std::make_shared<ImMessage>();
    message->setSender(sender);
    message->setBodies({std::move(body)});
    if (!extension.isNull())
        message->setExtension(extension);
    server.receiveMessage(std::move(message));
}

// Puts the file and its thumbnail on the server; the attachment that points at them.
ImAttachment upload(ScriptedImTransport& server, const std::string& path, Data bytes, const std::optional<Bitmap>& picture)
{
    ImAttachment attachment;
    attachment.displayName = std::filesystem::path(path).filename().string();
    attachment.remoteUrl = nextAddress(path);
    attachment.fileLength = int64_t(bytes.bytes.size());
    if (picture)
        attachment.mediaSize = {double(picture->width), double(picture->height)};
    if (std::optional<Data> thumbnail = thumbnailOf(picture, attachment.thumbSize)) {
        attachment.thumbnailRemoteUrl = attachment.remoteUrl + ".thumb.jpg";
        server.putFile(attachment.thumbnailRemoteUrl, std::move(*thumbnail));
    }
    server.putFile(attachment.remoteUrl, std::move(bytes));
    return attachment;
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

std::string ConciergeMedia::sendImage(ScriptedImTransport& server, const std::string& sender, const std::string& path,
                                      const Value& extension)
{
    std::optional<Data> bytes = ImAttachmentFiles::read(path, kMaxFileBytes);
    if (!bytes)
        return "cannot read " + path + " (or it is larger than 32 MB)";
    if (!UIImage::imageWithData(*bytes))
        return path + " is not a PNG or JPEG picture";
    // A picture whose pixels cannot be read still goes out, as a peer's damaged file would; only its
    // thumbnail is left out.
    std::optional<Bitmap> picture = ImageCodec::decode(*bytes);
    ImAttachment attachment = upload(server, path, std::move(*bytes), picture);
    deliver(server, sender, std::make_shared<ImImageBody>(attachment), extension);
    return {};
}

std::string ConciergeMedia::sendVideo(ScriptedImTransport& server, const std::string& sender, const std::string& path,
                                      const Value& extension)
{
    std::optional<MovieInfo> info = MovieFile::probe(path);
    if (!info || !info->hasVideo)
        return path + " is not a movie";
    std::optional<Data> bytes = ImAttachmentFiles::read(path, kMaxFileBytes);
    if (!bytes)
        return "cannot read " + path + " (or it is larger than 32 MB)";
    ImAttachment attachment = upload(server, path, std::move(*bytes), MovieFile::firstFrame(path));
    attachment.mediaSize = {double(info->width), double(info->height)};
    attachment.durationSeconds = int64_t(std::ceil(info->durationSeconds));
    deliver(server, sender, std::make_shared<ImVideoBody>(attachment), extension);
    return {};
}

std::string ConciergeMedia::sendLocation(ScriptedImTransport& server, const std::string& sender, double latitude,
                                         double longitude, const std::string& address, const Value& extension)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return "a place is a latitude from -90 to 90 and a longitude from -180 to 180";
    deliver(server, sender, std::make_shared<ImLocationBody>(ImLocationContent(latitude, longitude, address)),
            extension);
    return {};
}
