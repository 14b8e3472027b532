#include "platform/media/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <mutex>
#include <string_view>

namespace {

// libavformat reads a lone JPEG or PNG as a one-frame video, and some text files as ANSI art; neither
// is a movie a person picked.
bool isStillPictureFormat(std::string_view name)
{
    return name == "image2" || name == "tty" || (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}

}  // namespace

void MovieFile::quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::optional<MovieInfo> MovieFile::probe(const std::string& path)
{
    quietLibraries();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<MovieInfo> info;
    if (!isStillPictureFormat(format->iformat->name) && avformat_find_stream_info(format, nullptr) >= 0) {
        MovieInfo found;
        found.containerName = format->iformat->name;
        if (format->duration > 0)
            found.durationSeconds = double(format->duration) / AV_TIME_BASE;
        for (unsigned index = 0; index < format->nb_streams; ++index) {
            const AVCodecParameters* codec = format->streams[index]->codecpar;
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !found.hasVideo && codec->width > 0) {
                found.hasVideo = true;
                found.width = codec->width;
                found.height = codec->height;
                found.videoCodec = avcodec_get_name(codec->codec_id);
            } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !found.hasAudio) {
                found.hasAudio = true;
                found.audioCodec = avcodec_get_name(codec->codec_id);
            }
        }
        if (found.hasVideo || found.hasAudio)
            info = found;
    }
    avformat_close_input(&format);
    return info;
}
