#pragma once

// AudioPlayerUtil plays one WAV file at a time through the system's audio player and hands the end
// of the play (or why it could not play) to the caller's callback. One shared instance, created once,
// living for the process; its operations are class operations on it. Main thread only: the player
// reports to it there.

#include "platform/media/AVAudioPlayer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AudioPlayerUtil : public AVAudioPlayerDelegate, public std::enable_shared_from_this<AudioPlayerUtil> {
public:
    using Finish = std::function<void(std::optional<NSError>)>;

    static AudioPlayerUtil& sharedInstance();

    // A player is present (from the start of a play to its end or stop).
    static bool isPlaying();
    // The file that plays, while a player plays; none otherwise.
    static std::optional<std::string> playingFilePath();
    // Plays the WAV file at `path`; `completion` replaces any earlier one without calling it, and gets
    // none at the end, 1010 for a missing file, 1036 when no player can be made, 1038 on a decode error.
    static void asyncPlayingWithPath(const std::string& path, Finish completion);
    // Stops the play; the completion is dropped without a call.
    static void stopCurrentPlaying();

    // AVAudioPlayerDelegate
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, const NSError& error) override;

    AudioPlayerUtil() = default;
    ~AudioPlayerUtil() override;
    AudioPlayerUtil(const AudioPlayerUtil&) = delete;
    AudioPlayerUtil& operator=(const AudioPlayerUtil&) = delete;

private:
    void play(const std::string& path, Finish completion);
    void stop();
    void releasePlayer();

    std::shared_ptr<AVAudioPlayer> player_;
    Finish playFinish_;
};
