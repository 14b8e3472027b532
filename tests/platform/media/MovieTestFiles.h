#pragma once

// Movie fixtures (made once with the ffmpeg program) and a check that a movie really plays: every
// video frame of the file decoded with libavcodec.

#include "platform/media/MovieFile.h"

#include <filesystem>
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// 2 s, 160 x 120 at 15 frames a second, H.264 and AAC in a QuickTime file, as a phone's camera makes.
inline std::string cameraMoviePath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "tests/platform/media/movies/camera.mov").string();
}

// 1 s, 96 x 72 at 10 frames a second, Motion JPEG in AVI: a codec MP4 does not carry as it is.
inline std::string mjpegMoviePath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "tests/platform/media/movies/mjpeg.avi").string();
}

// 1 s, 96 x 72 H.264 with 16-bit PCM stereo sound at 16 kHz in a QuickTime file, as some cameras
// make it: sound MP4 does not carry as it is.
inline std::string pcmSoundMoviePath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "tests/platform/media/movies/pcm-sound.mov").string();
}

// 1 s of AAC sound alone in an MP4 file: no movie.
inline std::string soundOnlyPath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "tests/platform/media/movies/sound-only.mp4").string();
}

// Decodes the file's best stream of `type` with libavcodec, handing every frame to `frameDecoded`
// with the decoder; false when the file or the stream cannot be opened.
inline bool decodeStream(const std::string& path, AVMediaType type,
                         const std::function<void(const AVCodecContext&, const AVFrame&)>& frameDecoded)
{
    MovieFile::quietLibraries();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool opened = false;
    const AVCodec* codec = nullptr;
    int stream = avformat_find_stream_info(format, nullptr) < 0 ? -1 : av_find_best_stream(format, type, -1, -1, &codec, 0);
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        opened = true;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0)
                frameDecoded(*decoder, *frame);
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return opened;
}

// The number of video frames libavcodec decodes from the file, -1 when it cannot open it.
inline int decodedVideoFrames(const std::string& path)
{
    int frames = 0;
    return decodeStream(path, AVMEDIA_TYPE_VIDEO, [&](const AVCodecContext&, const AVFrame&) { ++frames; }) ? frames : -1;
}

// What libavcodec decodes from the file's sound: its codec, channels and length in seconds (-1 when
// the file has no sound it can open).
struct DecodedSound {
    std::string codec;
    int channels = 0;
    double seconds = -1;
};

inline DecodedSound decodedSound(const std::string& path)
{
    DecodedSound sound;
    int64_t samples = 0;
    int rate = 0;
    bool opened = decodeStream(path, AVMEDIA_TYPE_AUDIO, [&](const AVCodecContext& decoder, const AVFrame& frame) {
        sound.codec = avcodec_get_name(decoder.codec_id);
        sound.channels = frame.ch_layout.nb_channels;
        rate = frame.sample_rate;
        samples += frame.nb_samples;
    });
    if (opened)
        sound.seconds = rate > 0 ? double(samples) / rate : 0;
    return sound;
}
