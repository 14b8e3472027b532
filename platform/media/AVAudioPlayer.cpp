/*
 * Simulates playback of a WAV file on the platform clock. The factory rejects a path that is not a
 * regular file or that WavFile::read does not accept. play() records the start time and posts a
 * delayed finish to the main queue for the remaining time, tagged with a generation number.
 * pause() and stop() move the generation on so a pending finish is dropped, and finish() checks
 * that the file still holds its samples before telling the delegate of success or a decode error.
 */
#include "platform/media/AVAudioPlayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <filesystem>

namespace {

// The codes the system reports: a file it cannot open ('wht?'), one of another kind ('typ?'), and
// samples it cannot read while playing ('dta?').
constexpr long kUnreadableFileCode = 2003334207;
constexpr long kNotAudioFileCode = 1954115647;
constexpr long kBadDataCode = 1685348671;

} // namespace

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::initWithContentsOfURL(const std::string& path, NSError* error)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        if (error)
            *error = NSError{"NSOSStatusErrorDomain", kUnreadableFileCode, Value()};
        return nullptr;
    }
    std::optional<WavFile> wav = WavFile::read(path);
    if (!wav) {
        if (error)
            *error = NSError{"NSOSStatusErrorDomain", kNotAudioFileCode, Value()};
        return nullptr;
    }
    return std::shared_ptr<AVAudioPlayer>(new AVAudioPlayer(path, *wav));
}

AVAudioPlayer::AVAudioPlayer(std::string path, WavFile wav)
    : path_(std::move(path))
    , wav_(wav)
{
}

AVAudioPlayer::~AVAudioPlayer() = default;

double AVAudioPlayer::currentTime() const
{
    // The stored part plus the running stretch while playing; the clamp keeps the value at the
    // duration when the finish callback runs late.
    double played = playedBefore_ + (playing_ ? Clock::now() - startedAt_ : 0);
    return std::min(played, duration());
}

bool AVAudioPlayer::prepareToPlay()
{
    return true;
}

bool AVAudioPlayer::play()
{
    if (playing_)
        return true;
    playing_ = true;
    startedAt_ = Clock::now();
    unsigned generation = ++generation_;
    std::weak_ptr<AVAudioPlayer> weak = weak_from_this();
    MainQueue::postAfter(duration() - playedBefore_, [weak, generation] {
        if (auto player = weak.lock())
            player->finish(generation);
    });
    return true;
}

void AVAudioPlayer::pause()
{
    if (!playing_)
        return;
    playedBefore_ = currentTime();
    ++generation_;
    playing_ = false;
}

void AVAudioPlayer::stop()
{
    ++generation_;
    playedBefore_ = 0;
    playing_ = false;
}

void AVAudioPlayer::finish(unsigned generation)
{
    // A stale generation means pause, stop or another play came after this was posted: play (1),
    // pause (2), play (3) leaves the first callback with 1, which is ignored.
    if (generation != generation_ || !playing_)
        return;
    ++generation_;
    playedBefore_ = 0;
    playing_ = false;
    // The samples are read as they play: a file that lost them since the start cannot be decoded.
    std::error_code ignored;
    const uint64_t size = std::filesystem::file_size(path_, ignored);
    // The data chunk ends at dataOffset + dataSize; a shorter file, or one whose size cannot be
    // read, counts as damaged.
    const bool intact = !ignored && size >= wav_.dataOffset + wav_.dataSize;
    // Keeps the player alive while the delegate runs, in case the delegate drops its last
    // reference.
    auto keepAlive = shared_from_this();
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    if (intact)
        delegate->audioPlayerDidFinishPlaying(*this, true);
    else
        delegate->audioPlayerDecodeErrorDidOccur(*this, NSError{"NSOSStatusErrorDomain", kBadDataCode, Value()});
}

