#pragma once

// AVFoundation's audio player over a WAV file. There is no sound device: the player reads the file's
// layout, "plays" it on the platform clock for its duration and then tells its delegate that it
// finished. A file that loses its samples while it plays (cut short or removed) ends the play with a
// decode error instead, as a player that streams from the file would.
//
// Ownership: created with std::make_shared through initWithContentsOfURL; the owner keeps the player
// alive while it plays (a released player stops). The delegate is held weakly. Main thread only; the
// delegate is called on the main thread.

#include "platform/foundation/NSError.h"
#include "platform/media/WavFile.h"

#include <memory>
#include <string>

class AVAudioPlayer;

class AVAudioPlayerDelegate {
public:
    virtual ~AVAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) = 0;
    virtual void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, const NSError& error) = 0;
};

class AVAudioPlayer : public std::enable_shared_from_this<AVAudioPlayer> {
public:
    // A player of the WAV file at `path`; null, with `error` set, when the file cannot be read or is
    // not a PCM WAV file.
    static std::shared_ptr<AVAudioPlayer> initWithContentsOfURL(const std::string& path, NSError* error = nullptr);
    ~AVAudioPlayer();
    AVAudioPlayer(const AVAudioPlayer&) = delete;
    AVAudioPlayer& operator=(const AVAudioPlayer&) = delete;

    const std::string& url() const { return path_; }
    double duration() const { return wav_.duration(); }
    // Seconds played so far.
    double currentTime() const;
    bool isPlaying() const { return playing_; }

    bool prepareToPlay();
    // Plays from the current time to the end; true when it started.
    bool play();
    // Stops where it is; play() goes on from there.
    void pause();
    // Stops and goes back to the start; the delegate hears nothing.
    void stop();

    std::shared_ptr<AVAudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AVAudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    AVAudioPlayer(std::string path, WavFile wav);
    void finish(unsigned generation);

    std::string path_;
    WavFile wav_;
    std::weak_ptr<AVAudioPlayerDelegate> delegate_;
    bool playing_ = false;
    double playedBefore_ = 0;  // seconds played before the current stretch
    double startedAt_ = 0;     // clock time the current stretch began
    unsigned generation_ = 0;  // each play, pause and stop moves on, so an older finish is ignored
};
