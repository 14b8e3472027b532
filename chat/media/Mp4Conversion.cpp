/*
 * Converts a movie to MP4 in a blocking way. outputPathFor picks the target beside the movie;
 * convert2Mp4 first checks that the asset accepts the highest-quality preset, then starts an
 * asynchronous export. It then blocks on a semaphore that the export's completion signals,
 * cancelling the export if maxWait runs out first.
 */
#include "chat/media/Mp4Conversion.h"

#include "platform/foundation/RunLoop.h"
#include "platform/media/AVAssetExportSession.h"

#include <algorithm>
#include <filesystem>
#include <memory>

std::string Mp4Conversion::outputPathFor(const std::string& moviePath)
{
    std::filesystem::path path(moviePath);
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Lower case is used only for the comparison: "clip.MOV" gives "clip.mp4", and "clip.MP4"
    // gives "clip.export.mp4".
    path.replace_extension(extension == ".mp4" ? ".export.mp4" : ".mp4");
    return path.string();
}

std::optional<std::string> Mp4Conversion::convert2Mp4(const std::string& moviePath, std::chrono::milliseconds maxWait)
{
    auto asset = AVURLAsset::URLAssetWithURL(moviePath);
    std::vector<std::string> presets = AVAssetExportSession::exportPresetsCompatibleWithAsset(*asset);
    // An incompatible asset returns before any session exists, so nothing is written.
    if (std::find(presets.begin(), presets.end(), AVAssetExportPresetHighestQuality) == presets.end())
        return std::nullopt;
    auto session = std::make_shared<AVAssetExportSession>(asset, AVAssetExportPresetHighestQuality);
    std::string output = outputPathFor(moviePath);
    session->setOutputURL(output);
    session->setOutputFileType(AVFileTypeMPEG4);
    session->setShouldOptimizeForNetworkUse(true);
    // Shared with the completion, which may outlive this call when the wait gives up.
    auto done = std::make_shared<Semaphore>();
    session->exportAsynchronouslyWithCompletionHandler([done] { done->signal(); });
    // The path is returned whether the wait ended in time or the export was cancelled.
    if (!done->wait(maxWait))
        session->cancelExport();
    return output;
}
