// The share thumbnail of a 4000 x 3000 photo: checkThumbImageSize (our codec: decode, JPEG at 0.5,
// then squeezes while still too large) against the bare TurboJPEG sequence of the same steps, where
// each squeeze is TurboJPEG's own scaled decode of the source instead of a resampling. Goal: within
// 1.2 x of the bare sequence.

#include "core/share/WXHandle.h"
#include "platform/ui/ImageCodec.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// A photo-like picture: smooth colour with a little grain, as a camera gives it (quality 0.9).
const Data& photo()
{
    static const Data jpeg = [] {
        Bitmap bitmap;
        bitmap.width = 4000;
        bitmap.height = 3000;
        bitmap.rgba.resize(size_t(bitmap.width) * size_t(bitmap.height) * 4);
        uint32_t seed = 1;
        size_t at = 0;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                int base[3] = {x * 255 / bitmap.width, y * 255 / bitmap.height, (x ^ y) & 0x3F};
                for (int c = 0; c < 3; ++c) {
                    seed = seed * 1103515245u + 12345u;
                    bitmap.rgba[at++] = uint8_t(std::min(255, base[c] + int((seed >> 16) % 12)));
                }
                bitmap.rgba[at++] = 255;
            }
        }
        auto encoded = ImageCodec::encodeJpeg(bitmap, 0.9);
        if (!encoded)
            throw std::runtime_error("photo not encoded");
        return *encoded;
    }();
    return jpeg;
}

struct Step {
    int side;
    int quality;
};
constexpr Step kSteps[] = {{400, 50}, {250, 75}, {150, 75}, {100, 75}};

unsigned long encode(tjhandle handle, const std::vector<uint8_t>& pixels, int width, int height, int quality)
{
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGBX, &out, &size, TJSAMP_420, quality, 0);
    tjFree(out);
    return size;
}

// TurboJPEG alone: full decode, JPEG at 50, then for each step that our function runs, a scaled
// decode of the source to the nearest scale at or above the side, encoded at the step's quality.
unsigned long bareSequence(tjhandle decompressor, tjhandle compressor, const Data& jpeg)
{
    auto* data = const_cast<unsigned char*>(jpeg.bytes.data());
    unsigned long length = jpeg.bytes.size();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(decompressor, data, length, &width, &height, &subsampling, &colorspace);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    tjDecompress2(decompressor, data, length, pixels.data(), width, 0, height, TJPF_RGBX, 0);
    unsigned long out = encode(compressor, pixels, width, height, 50);
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (const Step& step : kSteps) {
        if (out <= WXHandle::thumbLimit || (width <= step.side && height <= step.side))
            continue;
        // The smallest scale whose picture still covers the side.
        int w = width, h = height;
        for (int i = 0; i < count; ++i) {
            int sw = TJSCALED(width, factors[i]), sh = TJSCALED(height, factors[i]);
            if (sw >= step.side && sh >= step.side && sw * sh < w * h) {
                w = sw;
                h = sh;
            }
        }
        tjDecompress2(decompressor, data, length, pixels.data(), w, 0, h, TJPF_RGBX, 0);
        out = encode(compressor, pixels, w, h, step.quality);
        width = w;
        height = h;
    }
    return out;
}

void BM_CheckThumbImageSize(benchmark::State& state)
{
    const Data& jpeg = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(WXHandle::checkThumbImageSize(jpeg));
}
BENCHMARK(BM_CheckThumbImageSize)->Unit(benchmark::kMillisecond);

void BM_BareTurboJpegSequence(benchmark::State& state)
{
    const Data& jpeg = photo();
    tjhandle decompressor = tjInitDecompress();
    tjhandle compressor = tjInitCompress();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareSequence(decompressor, compressor, jpeg));
    tjDestroy(decompressor);
    tjDestroy(compressor);
}
BENCHMARK(BM_BareTurboJpegSequence)->Unit(benchmark::kMillisecond);

} // namespace
