#include "chat/voice/AmrWavConversion.h"

#include "chat/voice/StagedFile.h"
#include "platform/media/AmrFrame.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

// Samples are written and read as they lie in memory; WAV stores them little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kFrameBufferSize = 32;  // the header byte and the 31 speech bytes of 12.2 kbit/s

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<FILE, FileCloser>;

struct DecoderDeleter {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};
struct EncoderDeleter {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;
using Encoder = std::unique_ptr<void, EncoderDeleter>;

InputFile openForReading(const std::string& path)
{
    return InputFile(std::fopen(path.c_str(), "rb"));
}

void writeLittleEndian(uint8_t* out, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

bool decodeFrameInto(void* decoder, const uint8_t* frame, FILE* wav)
{
    int16_t samples[kVoiceSamplesPerFrame];
    Decoder_Interface_Decode(decoder, frame, samples, 0);
    return std::fwrite(samples, sizeof samples, 1, wav) == 1;
}

// Reads the next whole frame into `frame`. False at the end of the file, on a frame cut short and on
// a frame type that has no length.
bool readFrame(FILE* amr, uint8_t* frame)
{
    int header = std::fgetc(amr);
    if (header == EOF)
        return false;
    std::optional<int> length = amrFrameBytes(uint8_t(header));
    if (!length)
        return false;
    frame[0] = uint8_t(header);
    return std::fread(frame + 1, 1, size_t(*length), amr) == size_t(*length);
}

// Moves past the RIFF header, the format chunk and every chunk before the first "data" chunk, whose
// header it reads too, and gives the bytes of samples that chunk declares. The format chunk is skipped
// by its declared size, whatever that is (16, 18, 20 or 40 bytes), and every chunk of odd size by the
// pad byte RIFF puts after it (ffmpeg's LIST chunk often has one), so the walk stays in step with the
// file. A recorder that never came back to fill in the size leaves 0 or 0xFFFFFFFF there: the samples
// then run to the end of the file.
std::optional<uint64_t> seekToWavSamples(FILE* wav)
{
    uint8_t riff[12];
    if (std::fread(riff, 1, sizeof riff, wav) != sizeof riff)
        return std::nullopt;
    bool formatChunk = true;
    uint8_t chunk[8];
    while (std::fread(chunk, 1, sizeof chunk, wav) == sizeof chunk) {
        uint32_t size = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 |
                        uint32_t(chunk[7]) << 24;
        if (!formatChunk && std::memcmp(chunk, "data", 4) == 0)
            return size == 0 || size == UINT32_MAX ? UINT64_MAX : uint64_t(size);
        formatChunk = false;
        if (std::fseek(wav, long(size) + long(size & 1), SEEK_CUR) != 0)
            return std::nullopt;
    }
    return std::nullopt;
}

// Reads one block of 160 sample frames of the given layout and reduces it to 16-bit mono.
bool readMonoBlock(FILE* wav, int channels, int bitsPerSample, int16_t* mono)
{
    const size_t items = size_t(channels) * kVoiceSamplesPerFrame;
    if (bitsPerSample == 16 && channels == 1)
        return std::fread(mono, sizeof(int16_t), items, wav) == items;

    int16_t wide[2 * kVoiceSamplesPerFrame];
    if (bitsPerSample == 16) {
        if (std::fread(wide, sizeof(int16_t), items, wav) != items)
            return false;
    } else {
        uint8_t narrow[2 * kVoiceSamplesPerFrame];
        if (std::fread(narrow, 1, items, wav) != items)
            return false;
        for (size_t i = 0; i < items; ++i)
            wide[i] = int16_t((int(narrow[i]) - 128) * 256);
    }
    for (int i = 0; i < kVoiceSamplesPerFrame; ++i)
        mono[i] = channels == 1 ? wide[i] : int16_t((int(wide[2 * i]) + int(wide[2 * i + 1])) / 2);
    return true;
}

} // namespace

int convertAmrFileToWavFile(const std::string& amrPath, const std::string& wavPath)
{
    InputFile amr = openForReading(amrPath);
    if (!amr)
        return 0;
    char magic[kAmrMagicSize];
    if (std::fread(magic, 1, kAmrMagicSize, amr.get()) != kAmrMagicSize ||
        std::memcmp(magic, kAmrMagic, kAmrMagicSize) != 0)
        return 0;

    // The first frame is decoded even when the file ends in it or before it: a file of the magic
    // alone still gives 20 ms.
    uint8_t frame[kFrameBufferSize] = {};
    int header = std::fgetc(amr.get());
    if (header != EOF) {
        std::optional<int> length = amrFrameBytes(uint8_t(header));
        if (!length)
            return 0;
        frame[0] = uint8_t(header);
        (void)std::fread(frame + 1, 1, size_t(*length), amr.get());
    }

    StagedFile wav(wavPath);
    Decoder decoder(Decoder_Interface_init());
    if (!wav.file() || !decoder)
        return 0;
    writeWavFileHeader(wav.file(), 0);
    if (!decodeFrameInto(decoder.get(), frame, wav.file()))
        return 0;
    uint32_t frames = 1;
    while (frames < kMaxWavFrames) {
        std::memset(frame, 0, sizeof frame);
        if (!readFrame(amr.get(), frame))
            break;
        if (!decodeFrameInto(decoder.get(), frame, wav.file()))
            return 0;
        ++frames;
    }
    if (std::fseek(wav.file(), 0, SEEK_SET) != 0)
        return 0;
    writeWavFileHeader(wav.file(), frames);
    return wav.commit() ? int(frames) : 0;
}

int convertWavFileToAmrFile(const std::string& wavPath, const std::string& amrPath, int channels,
                            int bitsPerSample)
{
    if ((channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16))
        return 0;
    InputFile wav = openForReading(wavPath);
    if (!wav)
        return 0;
    StagedFile amr(amrPath);
    if (!amr.file())
        return 0;
    std::fwrite(kAmrMagic, 1, kAmrMagicSize, amr.file());

    auto sampleBytes = seekToWavSamples(wav.get());
    if (!sampleBytes)
        return 0;
    // Chunks after the samples (a LIST of tags, often) are no sound.
    const uint64_t blockBytes = uint64_t(channels) * uint64_t(bitsPerSample / 8) * kVoiceSamplesPerFrame;
    const uint32_t maxFrames = uint32_t(std::min<uint64_t>(kMaxWavFrames, *sampleBytes / blockBytes));
    Encoder encoder(Encoder_Interface_init(0));
    if (!encoder)
        return 0;
    int frames = 0;
    int16_t samples[kVoiceSamplesPerFrame];
    uint8_t frame[64];
    while (uint32_t(frames) < maxFrames && readMonoBlock(wav.get(), channels, bitsPerSample, samples)) {
        int length = Encoder_Interface_Encode(encoder.get(), MR122, samples, frame, 0);
        if (length <= 0 || std::fwrite(frame, 1, size_t(length), amr.file()) != size_t(length))
            return 0;
        ++frames;
    }
    // An AMR file of the magic alone is no voice message.
    if (frames == 0)
        return 0;
    return amr.commit() ? frames : 0;
}

void writeWavFileHeader(FILE* file, uint32_t frames)
{
    const uint32_t dataSize = frames * kVoiceSamplesPerFrame * 2;
    uint8_t riff[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    writeLittleEndian(riff + 4, dataSize + 40, 4);

    uint8_t format[28] = {'f', 'm', 't', ' '};
    writeLittleEndian(format + 4, 20, 4);     // the body below, with four trailing zero bytes
    writeLittleEndian(format + 8, 1, 2);      // PCM
    writeLittleEndian(format + 10, 1, 2);     // channels
    writeLittleEndian(format + 12, 8000, 4);  // samples a second
    writeLittleEndian(format + 16, 16000, 4); // bytes a second
    writeLittleEndian(format + 20, 2, 2);     // bytes a sample frame
    writeLittleEndian(format + 22, 16, 2);    // bits a sample

    uint8_t data[8] = {'d', 'a', 't', 'a'};
    writeLittleEndian(data + 4, dataSize, 4);

    std::fwrite(riff, 1, sizeof riff, file);
    std::fwrite(format, 1, sizeof format, file);
    std::fwrite(data, 1, sizeof data, file);
}

namespace {

bool fileBeginsWith(const std::string& path, const char* prefix, size_t size)
{
    InputFile file = openForReading(path);
    if (!file)
        return false;
    char bytes[8];
    return std::fread(bytes, 1, size, file.get()) == size && std::memcmp(bytes, prefix, size) == 0;
}

} // namespace

bool isAmrFileHeader(const std::string& path)
{
    return fileBeginsWith(path, kAmrMagic, kAmrMagicSize);
}

bool isMp3FileHeader(const std::string& path)
{
    return fileBeginsWith(path, "ID3", 3);
}
