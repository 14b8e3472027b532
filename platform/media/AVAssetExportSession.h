#pragma once

// AVFoundation's export session: writes an asset to a new file with one of its presets, on a worker
// thread of its own. Two presets exist here: the highest quality (streams MP4 carries are copied,
// other video is encoded again; see MovieTranscoder) and the pass-through (copy only). Only MP4 is
// written.
//
// Ownership: shared (std::shared_ptr); the export keeps the session alive until its completion has
// run. Configure it and read its status on one thread; the completion runs on the session's worker
// thread, as on the phone, after the status is final.

#include "platform/media/AVURLAsset.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* AVAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline constexpr const char* AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline constexpr const char* AVFileTypeMPEG4 = "public.mpeg-4";

enum class AVAssetExportSessionStatus { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

class DispatchQueue;

class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
public:
    // The presets that can export `asset`: none for a file that is not a movie.
    static std::vector<std::string> exportPresetsCompatibleWithAsset(const AVURLAsset& asset);
    // A session, or null when `preset` is not one of the asset's compatible presets.
    static std::shared_ptr<AVAssetExportSession> exportSessionWithAsset(std::shared_ptr<AVURLAsset> asset,
                                                                        const std::string& preset);
    AVAssetExportSession(std::shared_ptr<AVURLAsset> asset, std::string preset);
    ~AVAssetExportSession();
    AVAssetExportSession(const AVAssetExportSession&) = delete;
    AVAssetExportSession& operator=(const AVAssetExportSession&) = delete;

    // Settings, before the export starts
    const std::string& outputURL() const { return outputPath_; }
    void setOutputURL(std::string path) { outputPath_ = std::move(path); }
    const std::string& outputFileType() const { return fileType_; }
    void setOutputFileType(std::string type) { fileType_ = std::move(type); }
    bool shouldOptimizeForNetworkUse() const { return optimizeForNetwork_; }
    void setShouldOptimizeForNetworkUse(bool optimize) { optimizeForNetwork_ = optimize; }
    const std::string& presetName() const { return preset_; }

    // Export. Starts once; a second call runs nothing and calls nothing.
    void exportAsynchronouslyWithCompletionHandler(std::function<void()> completion);
    // Asks a running export to stop; its completion still runs, with the status Cancelled.
    void cancelExport();
    AVAssetExportSessionStatus status() const { return status_.load(); }
    // Why the export failed; empty otherwise. Read it after the status is final.
    std::string error() const;

private:
    void run();

    std::shared_ptr<AVURLAsset> asset_;
    std::string preset_;
    std::string outputPath_;
    std::string fileType_;
    bool optimizeForNetwork_ = false;
    std::atomic<AVAssetExportSessionStatus> status_{AVAssetExportSessionStatus::Unknown};
    std::atomic<bool> cancelled_{false};
    std::string error_;  // written by the worker before the final status
    std::function<void()> completion_;
    std::unique_ptr<DispatchQueue> queue_;
};
