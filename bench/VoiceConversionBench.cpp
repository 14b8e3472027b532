// Voice conversion on a 60 s message (3,000 frames of 12.2 kbit/s speech, the concierge's clip over
// and over), in one run with its references:
// - AMR to WAV, file to file, against the bare opencore decode loop over the same frames in memory;
// - WAV to AMR, file to file, against the bare opencore encode loop over the same samples in memory;
// - AMR to WAV against `ffmpeg -i x.amr x.wav` run as a whole process.
// The conversions' goal is at most 1.05 times their bare loop.

#include "BenchFolder.h"

#include "chat/voice/AmrWavConversion.h"
#include "service/voice/ConciergeVoice.h"

#include <benchmark/benchmark.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kFrames = 3000;  // 60 s
constexpr size_t kFrameSize = 32;

// The message's files live in a folder of their own, gone with the message.
struct Message {
    Message();

    BenchFolder folder{"voice-bench"};
    std::string amrPath;
    std::string wavPath;
    std::string amr;               // the magic and the frames
    std::vector<int16_t> samples;  // what the frames decode to
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Message::Message()
{
    amrPath = folder.path() + "/message.amr";
    wavPath = folder.path() + "/message.wav";
    const std::string clip = readFile(ConciergeVoice::clipPath());
    const std::string frames = clip.substr(6);
    if (frames.empty() || frames.size() % kFrameSize != 0)
        std::abort();
    amr = "#!AMR\n";
    while (amr.size() < 6 + kFrames * kFrameSize)
        amr += frames;
    amr.resize(6 + kFrames * kFrameSize);
    std::ofstream(amrPath, std::ios::binary) << amr;
    if (convertAmrFileToWavFile(amrPath, wavPath) != kFrames)
        std::abort();
    const std::string wav = readFile(wavPath);
    samples.resize((wav.size() - kWavHeaderSize) / 2);
    std::memcpy(samples.data(), wav.data() + kWavHeaderSize, samples.size() * 2);
}

// Made at first use and destroyed, with its folder, at the program's end.
const Message& message()
{
    static const Message made;
    return made;
}

void perFrame(benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter(
        double(kFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AmrToWavFile(benchmark::State& state)
{
    const Message& m = message();
    const std::string out = m.folder.path() + "/decoded.wav";
    for (auto _ : state) {
        // A conversion writes a new file, as a first play or a finished recording does.
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (convertAmrFileToWavFile(m.amrPath, out) != kFrames)
            state.SkipWithError("conversion failed");
    }
    perFrame(state);
}
BENCHMARK(BM_AmrToWavFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareDecodeLoop(benchmark::State& state)
{
    const Message& m = message();
    std::vector<int16_t> out(size_t(kFrames) * kVoiceSamplesPerFrame);
    for (auto _ : state) {
        void* decoder = Decoder_Interface_init();
        const auto* frame = reinterpret_cast<const unsigned char*>(m.amr.data() + 6);
        for (int i = 0; i < kFrames; ++i, frame += kFrameSize)
            Decoder_Interface_Decode(decoder, frame, out.data() + i * kVoiceSamplesPerFrame, 0);
        Decoder_Interface_exit(decoder);
        benchmark::DoNotOptimize(out.data());
    }
    perFrame(state);
}
BENCHMARK(BM_BareDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WavToAmrFile(benchmark::State& state)
{
    const Message& m = message();
    const std::string out = m.folder.path() + "/encoded.amr";
    for (auto _ : state) {
        // A conversion writes a new file, as a first play or a finished recording does.
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (convertWavFileToAmrFile(m.wavPath, out, 1, 16) != kFrames)
            state.SkipWithError("conversion failed");
    }
    perFrame(state);
}
BENCHMARK(BM_WavToAmrFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareEncodeLoop(benchmark::State& state)
{
    const Message& m = message();
    std::vector<unsigned char> out(size_t(kFrames) * kFrameSize);
    for (auto _ : state) {
        void* encoder = Encoder_Interface_init(0);
        for (int i = 0; i < kFrames; ++i) {
            // The encoder works on its block in place: it gets a copy, as the converter's read gives it.
            int16_t block[kVoiceSamplesPerFrame];
            std::memcpy(block, m.samples.data() + i * kVoiceSamplesPerFrame, sizeof block);
            Encoder_Interface_Encode(encoder, MR122, block, out.data() + i * kFrameSize, 0);
        }
        Encoder_Interface_exit(encoder);
        benchmark::DoNotOptimize(out.data());
    }
    perFrame(state);
}
BENCHMARK(BM_BareEncodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegProcess(benchmark::State& state)
{
    const Message& m = message();
    const std::string out = m.folder.path() + "/ffmpeg.wav";
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", m.amrPath, out};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg did not run (it is installed by tools/install-deps.sh)");
            break;
        }
    }
    perFrame(state);
}
BENCHMARK(BM_FfmpegProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
