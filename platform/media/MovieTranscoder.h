#pragma once

// Writes a movie file as MP4 with FFmpeg's libraries. Streams that MP4 carries as they are (H.264,
// HEVC, MPEG-4 video; AAC, MP3, ALAC audio) are copied packet by packet; with re-encoding allowed, a
// video stream of any other codec is decoded and encoded again as H.264 (MPEG-4 part 2 where the
// library has no H.264 encoder) at its own size, and a sound stream of any other codec (a camera's
// PCM, say) is encoded again as AAC with FFmpeg's encoder, libswresample bringing it to the
// encoder's sample format, to mono or stereo and to a rate AAC has. Subtitles and data streams are
// left out.
//
// The MP4 is written beside the target under a temporary name and renamed once whole, so a failed or
// cancelled export leaves no file at the target. A fast start (index before the samples, for playing
// while it downloads) is optional.
//
// Class operations only; runs on the calling thread (meant for a worker), any thread.

#include <atomic>
#include <optional>
#include <string>

class MovieTranscoder {
public:
    struct Options {
        bool reencode = true;     // false: copy only, fail when a stream cannot be copied
        bool fastStart = false;
        const std::atomic<bool>* cancelled = nullptr;  // checked between packets when given
    };

    // Whether every video and audio stream of the movie could be copied into MP4 as it is; false for
    // a file that is not a movie.
    static bool canCopyToMp4(const std::string& input);
    // Writes `output`; the error text when it fails (nothing is left at `output` then).
    static std::optional<std::string> writeMp4(const std::string& input, const std::string& output,
                                               const Options& options);

    MovieTranscoder() = delete;
};
