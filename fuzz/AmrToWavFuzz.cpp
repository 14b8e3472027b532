// Received voice files are outside input: any bytes after (or instead of) the AMR magic must convert
// without a crash or a read or write out of bounds, and whatever WAV comes out must be whole: a
// 48-byte header whose sizes match the frames written.

#include "chat/voice/AmrWavConversion.h"
#include "ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {


uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string amrPath = scratchFile("in.amr");
    const std::string wavPath = scratchFile("out.wav");
    // Most inputs get the magic, so that the frame reading is what the fuzzer explores.
    std::string amr(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 8 != 0)
        amr = "#!AMR\n" + amr.substr(1);
    std::ofstream(amrPath, std::ios::binary | std::ios::trunc) << amr;
    std::remove(wavPath.c_str());

    int frames = convertAmrFileToWavFile(amrPath, wavPath);

    std::ifstream in(wavPath, std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), {});
    if (frames == 0) {
        if (in.is_open())
            std::abort();
        return 0;
    }
    const uint32_t dataSize = uint32_t(frames) * 320;
    if (wav.size() != kWavHeaderSize + dataSize || le32(wav, 4) != dataSize + 40 || le32(wav, 44) != dataSize)
        std::abort();
    return 0;
}
