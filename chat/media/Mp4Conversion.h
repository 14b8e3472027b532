#pragma once

// The chat's conversion of a picked movie to MP4 before it is sent (the chat screen's convert2Mp4):
// the highest-quality export beside the movie, same folder and base name, extension "mp4". The main
// thread waits for the export, as the chat shows nothing else meanwhile, but never longer than
// kMaxWait: a movie that takes longer is cancelled and yields no file.
//
// Class operations only; main thread.

#include <chrono>
#include <optional>
#include <string>

class Mp4Conversion {
public:
    static constexpr std::chrono::seconds kMaxWait{120};

    // The MP4's path; none when the file is no movie the export takes (then nothing is written). A
    // failed or cancelled export still gives the path, where no file is.
    static std::optional<std::string> convert2Mp4(const std::string& moviePath,
                                                  std::chrono::milliseconds maxWait = kMaxWait);
    // Where the MP4 of `moviePath` goes: its extension replaced by "mp4"; a movie that is already
    // named ".mp4" gets ".export.mp4", so that the export never overwrites the movie it reads.
    static std::string outputPathFor(const std::string& moviePath);

    Mp4Conversion() = delete;
};
