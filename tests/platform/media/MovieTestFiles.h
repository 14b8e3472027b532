#pragma once

// Movie fixtures (made once with the ffmpeg program) and a check that a movie really plays: every
// video frame of the file decoded with libavcodec.

#include "platform/media/MovieFile.h"

#include <filesystem>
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

// The number of video frames libavcodec decodes from the file, -1 when it cannot open it.
inline int decodedVideoFrames(const std::string& path)
{
    MovieFile::quietLibraries();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    int frames = -1;
    const AVCodec* codec = nullptr;
    int stream = avformat_find_stream_info(format, nullptr) < 0
                     ? -1
                     : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        frames = 0;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0)
                ++frames;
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
    return frames;
}
