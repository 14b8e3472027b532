#pragma once

// What libavformat finds in a movie file: its length and the kinds of its streams. Reading stops at
// the headers and the first packets it needs to know the streams, so a file of any size costs little;
// a file that is not a movie (or that libavformat cannot open) gives nothing.
//
// Class operations only; safe from any thread (every call opens the file afresh).

#include "platform/ui/Bitmap.h"

#include <optional>
#include <string>

struct MovieInfo {
    double durationSeconds = 0;  // 0 when the file does not say
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0;  // of the first video stream
    int height = 0;
    std::string videoCodec;  // libavcodec's short names ("h264", "mjpeg"); empty without the stream
    std::string audioCodec;
    std::string containerName;  // libavformat's name of the format ("mov,mp4,m4a,3gp,3g2,mj2")
};

class MovieFile {
public:
    // The file's streams; nothing when it holds neither a video nor an audio stream.
    static std::optional<MovieInfo> probe(const std::string& path);
    // The first picture of the movie's video, or nothing (no video, or none decodes near the start).
    static std::optional<Bitmap> firstFrame(const std::string& path);
    // FFmpeg's libraries write notes on every file to stderr; only their errors are wanted there.
    static void quietLibraries();

    MovieFile() = delete;
};
