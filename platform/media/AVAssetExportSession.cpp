/*
 * Exports an asset to an MP4 file on a private dispatch queue. The factory accepts only a preset
 * from exportPresetsCompatibleWithAsset, which gives the highest-quality preset for any playable
 * asset and adds pass-through only when MovieTranscoder can copy the source into MP4. Starting an
 * export reads the asset's info, sets Waiting and queues run() holding the session through
 * shared_from_this. run() checks the settings, lets MovieTranscoder write with a pointer to the
 * cancel flag, stores error_ before the final status, then calls the completion.
 */
#include "platform/media/AVAssetExportSession.h"

#include "platform/foundation/RunLoop.h"
#include "platform/media/MovieTranscoder.h"

#include <algorithm>

std::vector<std::string> AVAssetExportSession::exportPresetsCompatibleWithAsset(const AVURLAsset& asset)
{
    if (!asset.isPlayable())
        return {};
    std::vector<std::string> presets{AVAssetExportPresetHighestQuality};
    if (MovieTranscoder::canCopyToMp4(asset.URL()))
        presets.push_back(AVAssetExportPresetPassthrough);
    return presets;
}

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::exportSessionWithAsset(std::shared_ptr<AVURLAsset> asset,
                                                                                   const std::string& preset)
{
    if (!asset)
        return nullptr;
    std::vector<std::string> presets = exportPresetsCompatibleWithAsset(*asset);
    if (std::find(presets.begin(), presets.end(), preset) == presets.end())
        return nullptr;
    return std::make_shared<AVAssetExportSession>(std::move(asset), preset);
}

AVAssetExportSession::AVAssetExportSession(std::shared_ptr<AVURLAsset> asset, std::string preset)
    : asset_(std::move(asset)), preset_(std::move(preset))
{
}

// The worker holds the session while it runs, so the last owner may be the worker itself: then the
// queue is destroyed from its own thread, which DispatchQueue allows.
AVAssetExportSession::~AVAssetExportSession() = default;

void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> completion)
{
    // A queue exists once an export has started, so a second call returns here without keeping its
    // completion or queueing another run.
    if (queue_)
        return;
    completion_ = std::move(completion);
    asset_->info();  // read here, so that the worker only reads what is already known
    status_ = AVAssetExportSessionStatus::Waiting;
    queue_ = std::make_unique<DispatchQueue>("AVAssetExportSession");
    queue_->async([self = shared_from_this()] { self->run(); });
}

void AVAssetExportSession::cancelExport()
{
    // Only sets the atomic flag; MovieTranscoder reads it through options.cancelled, and run()
    // turns a failure seen with the flag set into Cancelled, while a write that succeeds stays
    // Completed.
    cancelled_ = true;
}

std::string AVAssetExportSession::error() const
{
    AVAssetExportSessionStatus now = status_.load();
    // Only a final failed or cancelled status returns the text; while Waiting or Exporting the
    // worker may still be writing error_.
    return now == AVAssetExportSessionStatus::Failed || now == AVAssetExportSessionStatus::Cancelled ? error_
                                                                                                     : std::string();
}

void AVAssetExportSession::run()
{
    status_ = AVAssetExportSessionStatus::Exporting;
    std::optional<std::string> failure;
    if (outputPath_.empty())
        failure = "no output file";
    else if (fileType_ != AVFileTypeMPEG4)
        failure = "only MP4 is written";
    else if (!asset_->isPlayable())
        failure = "not a movie";
    else {
        MovieTranscoder::Options options;
        options.reencode = preset_ != AVAssetExportPresetPassthrough;
        options.fastStart = optimizeForNetwork_;
        options.cancelled = &cancelled_;
        failure = MovieTranscoder::writeMp4(asset_->URL(), outputPath_, options);
    }
    // error_ is stored before the atomic status, so a reader who sees a final status also sees
    // this string.
    error_ = failure.value_or(std::string());
    if (!failure)
        status_ = AVAssetExportSessionStatus::Completed;
    else
        status_ = cancelled_ ? AVAssetExportSessionStatus::Cancelled : AVAssetExportSessionStatus::Failed;
    std::function<void()> completion = std::move(completion_);
    if (completion)
        completion();
}
