/*
 * Uses libavformat, libavcodec and libswscale to tell whether a file is a movie and to produce its
 * first picture. probe opens the container, rejects still-picture formats, and reports the length,
 * the first sized video stream and the first audio stream. firstFrame decodes the first picture of
 * the best video stream and converts it to RGBA. Both lower library logging once per process and
 * close what they open. probe does this by hand; firstFrame uses unique_ptr deleters, so each
 * early return frees what has been allocated so far.
 */
#include "platform/media/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include <mutex>
#include <string_view>

namespace {

// libavformat reads a lone JPEG or PNG as a one-frame video, and some text files as ANSI art; neither
// is a movie a person picked.
bool isStillPictureFormat(std::string_view name)
{
    // This matches names ending in "_pipe", such as libavformat's "png_pipe" and "jpeg_pipe"; the
    // length check keeps "_pipe" alone from matching.
    return name == "image2" || name == "tty" || (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}

// How many packets the first picture may take to come, and how large it may be (a 40-megapixel frame).
constexpr int kMaxPacketsForFirstFrame = 500;
constexpr int64_t kMaxFramePixels = 40'000'000;

}  // namespace

void MovieFile::quietLibraries()
{
    static std::once_flag once;
    // call_once makes the level change happen a single time even when several threads call in;
    // afterwards only errors are logged.
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::optional<MovieInfo> MovieFile::probe(const std::string& path)
{
    quietLibraries();
    AVFormatContext* format = nullptr;
    // On failure, avformat_open_input frees the context and leaves it null, so there is nothing to
    // close.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<MovieInfo> info;
    // avformat_find_stream_info reads ahead to fill in codec details, such as width, that the
    // container header may lack.
    if (!isStillPictureFormat(format->iformat->name) && avformat_find_stream_info(format, nullptr) >= 0) {
        MovieInfo found;
        found.containerName = format->iformat->name;
        // duration is in AV_TIME_BASE units, which are microseconds, so 5,500,000 gives 5.5
        // seconds. An unknown or zero duration leaves durationSeconds as MovieInfo sets it.
        if (format->duration > 0)
            found.durationSeconds = double(format->duration) / AV_TIME_BASE;
        for (unsigned index = 0; index < format->nb_streams; ++index) {
            const AVCodecParameters* codec = format->streams[index]->codecpar;
            // Only the first video stream with a known width counts, so a video stream without
            // dimensions does not make the file a video.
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
        // A container with neither kind of stream, for example only subtitles or data, gives no
        // info.
        if (found.hasVideo || found.hasAudio)
            info = found;
    }
    avformat_close_input(&format);
    return info;
}

std::optional<Bitmap> MovieFile::firstFrame(const std::string& path)
{
    quietLibraries();
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(opened, [](AVFormatContext* context) {
        avformat_close_input(&context);
    });
    const AVCodec* codec = nullptr;
    if (isStillPictureFormat(format->iformat->name) || avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;
    // av_find_best_stream also stores that stream's decoder in codec. A negative result covers
    // both no video stream and no decoder for it.
    int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0)
        return std::nullopt;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(avcodec_alloc_context3(codec), [](AVCodecContext* context) {
        avcodec_free_context(&context);
    });
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    // A damaged start may hold no picture for a while; give up after a bounded number of packets.
    bool decoded = false;
    for (int packets = 0; packets < kMaxPacketsForFirstFrame && !decoded; ++packets) {
        if (av_read_frame(format.get(), packet.get()) < 0) {
            // At end of file, a null packet flushes the decoder, so a picture held back for
            // reordering can still come out.
            avcodec_send_packet(decoder.get(), nullptr);
            decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
            break;
        }
        // Packets from other streams are skipped. receive may report that it needs more input, in
        // which case decoded stays false and the loop reads on.
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
        // The packet is unreferenced on every pass, so its buffer is not kept from one read to the
        // next.
        av_packet_unref(packet.get());
    }
    // The 64-bit product avoids int overflow. For example, 8000 by 6000 is 48 million pixels,
    // which is over the limit.
    if (!decoded || frame->width <= 0 || frame->height <= 0 || int64_t(frame->width) * frame->height > kMaxFramePixels)
        return std::nullopt;
    // The size stays the same; only the decoder's pixel format is converted to packed RGBA.
    SwsContext* scale = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scale)
        return std::nullopt;
    Bitmap bitmap;
    bitmap.width = frame->width;
    bitmap.height = frame->height;
    bitmap.rgba.resize(size_t(bitmap.width) * size_t(bitmap.height) * 4);
    uint8_t* planes[4] = {bitmap.rgba.data(), nullptr, nullptr, nullptr};
    // Rows are packed with no padding, at 4 bytes per pixel.
    int strides[4] = {bitmap.width * 4, 0, 0, 0};
    sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scale);
    return bitmap;
}
