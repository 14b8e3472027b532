// Exporting a picked movie to MP4: a 10 s 640 x 480 camera movie (H.264 and AAC in a QuickTime file,
// made once per run with the ffmpeg program) written by AVAssetExportSession with the highest-quality
// preset, the road the chat takes, against `ffmpeg -i in.mov -c copy out.mp4` run as a whole process
// in the same run. Both copy the streams; the ratio of the two times is the figure to watch.

#include "BenchFolder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/media/AVAssetExportSession.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

bool runFfmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return ::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0 &&
           ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The movies live in a folder of their own, gone with the movie.
struct Movie {
    Movie();

    BenchFolder folder{"corvel-movie-bench"};
    std::string input;
    std::string output;
    bool made = false;
};

Movie::Movie()
{
    input = folder.path() + "/in.mov";
    output = folder.path() + "/out.mp4";
    made = runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=30:duration=10", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                      "yuv420p", "-c:a", "aac", "-shortest", input});
}

const Movie& movie()
{
    static const Movie made;
    return made;
}

void BM_ExportSession(benchmark::State& state)
{
    if (!movie().made) {
        state.SkipWithError("ffmpeg could not make the movie (it is installed by tools/install-deps.sh)");
        return;
    }
    for (auto _ : state) {
        std::filesystem::remove(movie().output);
        auto session = AVAssetExportSession::exportSessionWithAsset(AVURLAsset::URLAssetWithURL(movie().input),
                                                                    AVAssetExportPresetHighestQuality);
        session->setOutputURL(movie().output);
        session->setOutputFileType(AVFileTypeMPEG4);
        session->setShouldOptimizeForNetworkUse(true);
        Semaphore done;
        session->exportAsynchronouslyWithCompletionHandler([&done] { done.signal(); });
        done.wait();
        if (session->status() != AVAssetExportSessionStatus::Completed) {
            state.SkipWithError(session->error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_ExportSession)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegProcess(benchmark::State& state)
{
    if (!movie().made) {
        state.SkipWithError("ffmpeg could not make the movie (it is installed by tools/install-deps.sh)");
        return;
    }
    for (auto _ : state) {
        if (!runFfmpeg({"-i", movie().input, "-c", "copy", movie().output})) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
    }
}
BENCHMARK(BM_FfmpegProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
