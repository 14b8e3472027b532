#pragma once

// The phone's movie player. There is no screen to draw on: the player opens its file with libavformat
// when asked to prepare, knows its length and whether it can play, and "plays" by state only.
//
// Ownership: owned by its view controller (MPMoviePlayerViewController) or the app. Main thread only.

#include <string>

enum class MPMovieSourceType { Unknown = 0, File = 1, Streaming = 2 };
enum class MPMoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2 };

class MPMoviePlayerController {
public:
    explicit MPMoviePlayerController(std::string contentURL) : contentURL_(std::move(contentURL)) {}
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    const std::string& contentURL() const { return contentURL_; }
    MPMovieSourceType movieSourceType() const { return sourceType_; }
    void setMovieSourceType(MPMovieSourceType type) { sourceType_ = type; }

    // Opens the file: afterwards isPreparedToPlay tells whether it is a movie that plays.
    void prepareToPlay();
    bool isPreparedToPlay() const { return prepared_; }
    bool hasFailed() const { return failed_; }  // prepared, and the file is no movie
    double duration() const { return duration_; }  // seconds; 0 until prepared
    void play();
    void stop();
    MPMoviePlaybackState playbackState() const { return state_; }

private:
    std::string contentURL_;
    MPMovieSourceType sourceType_ = MPMovieSourceType::Unknown;
    bool prepared_ = false;
    bool failed_ = false;
    double duration_ = 0;
    MPMoviePlaybackState state_ = MPMoviePlaybackState::Stopped;
};
