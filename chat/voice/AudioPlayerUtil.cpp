#include "chat/voice/AudioPlayerUtil.h"

#include "chat/voice/VoiceError.h"

#include <filesystem>

AudioPlayerUtil& AudioPlayerUtil::sharedInstance()
{
    // Held by a shared pointer so that players can hold it weakly as their delegate.
    static const std::shared_ptr<AudioPlayerUtil> instance = std::make_shared<AudioPlayerUtil>();
    return *instance;
}

AudioPlayerUtil::~AudioPlayerUtil()
{
    stop();
}

bool AudioPlayerUtil::isPlaying()
{
    return sharedInstance().player_ != nullptr;
}

std::optional<std::string> AudioPlayerUtil::playingFilePath()
{
    const auto& player = sharedInstance().player_;
    if (player && player->isPlaying())
        return player->url();
    return std::nullopt;
}

void AudioPlayerUtil::asyncPlayingWithPath(const std::string& path, Finish completion)
{
    sharedInstance().play(path, std::move(completion));
}

void AudioPlayerUtil::stopCurrentPlaying()
{
    sharedInstance().stop();
}

void AudioPlayerUtil::play(const std::string& path, Finish completion)
{
    playFinish_ = std::move(completion);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        Finish finish = std::move(playFinish_);
        playFinish_ = nullptr;
        if (finish)
            finish(VoiceError::make(VoiceErrorFileNotFound, "error.notFound"));
        return;
    }
    NSError error;
    player_ = AVAudioPlayer::initWithContentsOfURL(path, &error);
    if (!player_) {
        Finish finish = std::move(playFinish_);
        playFinish_ = nullptr;
        if (finish)
            finish(VoiceError::make(VoiceErrorInitFailed, "error.initPlayerFail"));
        return;
    }
    player_->setDelegate(weak_from_this());
    player_->prepareToPlay();
    player_->play();
}

void AudioPlayerUtil::stop()
{
    if (player_) {
        player_->setDelegate({});
        player_->stop();
        player_.reset();
    }
    playFinish_ = nullptr;
}

void AudioPlayerUtil::releasePlayer()
{
    if (player_)
        player_->setDelegate({});
    player_.reset();
}

void AudioPlayerUtil::audioPlayerDidFinishPlaying(AVAudioPlayer&, bool)
{
    // The callback may start the next play, which sets its own: take this one out first.
    Finish finish = std::move(playFinish_);
    playFinish_ = nullptr;
    releasePlayer();
    if (finish)
        finish(std::nullopt);
}

void AudioPlayerUtil::audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, const NSError&)
{
    // The callback stays set until the next play or stop, as the player's end is reported only once.
    Finish finish = playFinish_;
    releasePlayer();
    if (finish)
        finish(VoiceError::make(VoiceErrorPlayFailed, "error.palyFail"));
}
