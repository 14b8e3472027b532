// A recording is read back from a file: any bytes, under any of the sample layouts the converter
// takes, must encode without a crash or a read or write out of bounds, into an AMR file of the magic
// and whole 12.2 kbit/s frames.

#include "chat/voice/AmrWavConversion.h"
#include "ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the layout, the rest is the file.
    const int channels = 1 + (data[0] & 1);
    const int bits = (data[0] & 2) ? 8 : 16;
    const std::string wavPath = scratchFile("in.wav");
    const std::string amrPath = scratchFile("out.amr");
    std::ofstream(wavPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    std::remove(amrPath.c_str());

    int frames = convertWavFileToAmrFile(wavPath, amrPath, channels, bits);

    std::ifstream in(amrPath, std::ios::binary);
    if (frames == 0) {
        if (in)
            std::abort();  // nothing converted leaves no file
        return 0;
    }
    std::string amr((std::istreambuf_iterator<char>(in)), {});
    if (amr.size() != 6 + 32 * size_t(frames) || amr.compare(0, 6, "#!AMR\n") != 0)
        std::abort();
    for (size_t at = 6; at < amr.size(); at += 32) {
        if (uint8_t(amr[at]) != 0x3C)
            std::abort();
    }
    return 0;
}
