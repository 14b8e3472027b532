#pragma once

// A movie file as AVFoundation's asset: its path and, read on first use, what libavformat finds in it
// (length, streams). A file that is not a movie is still an asset, one without tracks that nothing
// can export or play.
//
// Ownership: shared (std::shared_ptr), immutable once read. Main thread, or one thread at a time.

#include "platform/media/MovieFile.h"

#include <memory>
#include <optional>
#include <string>

class AVURLAsset {
public:
    // `path` is the file URL's path.
    explicit AVURLAsset(std::string path) : path_(std::move(path)) {}
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::string& path)
    {
        return std::make_shared<AVURLAsset>(path);
    }
    AVURLAsset(const AVURLAsset&) = delete;
    AVURLAsset& operator=(const AVURLAsset&) = delete;

    const std::string& URL() const { return path_; }
    // The streams, or nothing for a file that is not a movie (or is gone).
    const std::optional<MovieInfo>& info() const;
    bool isPlayable() const { return info().has_value(); }
    double duration() const { return info() ? info()->durationSeconds : 0; }

private:
    std::string path_;
    mutable bool probed_ = false;
    mutable std::optional<MovieInfo> info_;
};
