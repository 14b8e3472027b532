/*
 * Tests the file conversions between AMR and WAV and the two header checks, comparing output with
 * a reference decoder and encoder from VoiceTestFiles. An AMR file is the 6-byte magic followed by
 * frames, each a header byte and a payload whose length the header gives. WAV output carries a
 * 48-byte header and then 320 bytes, 160 samples, per 20 ms frame. Both conversions return the
 * number of frames written, and 0 with no output file when nothing can be converted; each test
 * works in its own temporary folder.
 */
#include "chat/voice/AmrWavConversion.h"

#include "VoiceTestFiles.h"
#include "service/voice/ConciergeVoice.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace {

class AmrWavConversionTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return folder.path() + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    TempDataFolder folder;
};

TEST_F(AmrWavConversionTest, ConciergeClipDecodesFrameByFrameAsTheBareDecoderDoes)
{
    Bytes amr = readBytes(ConciergeVoice::clipPath());
    // The clip is the 6-byte magic followed by frames of 32 bytes each, so its size less 6 must
    // divide evenly; 354 frames are expected.
    ASSERT_EQ((amr.size() - 6) % 32, 0u);
    const uint32_t frames = uint32_t((amr.size() - 6) / 32);
    ASSERT_EQ(frames, 354u);

    EXPECT_EQ(convertAmrFileToWavFile(ConciergeVoice::clipPath(), file("clip.wav")), int(frames));

    Bytes wav = readBytes(file("clip.wav"));
    // 354 frames give 48 + 320 × 354 = 113,328 bytes.
    ASSERT_EQ(wav.size(), 48 + 320 * frames);
    EXPECT_EQ(wav.substr(0, 48), wavHeaderFor(frames));
    Samples samples = samplesOf(wav, 48);
    EXPECT_TRUE(sameContent(samples, referenceDecode(amr)));
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 1000) << "speech, not silence";
}

TEST_F(AmrWavConversionTest, ClipCutMidFrameLosesOnlyTheCutFrame)
{
    Bytes amr = readBytes(ConciergeVoice::clipPath());
    const uint32_t whole = uint32_t((amr.size() - 6) / 32);
    // Removing 1 to 31 bytes leaves the last frame partial, and removing 32 removes it whole;
    // either way one frame fewer is written.
    for (size_t cut : {1, 10, 31, 32}) {
        SCOPED_TRACE(cut);
        writeBytes(file("cut.amr"), amr.substr(0, amr.size() - cut));
        EXPECT_EQ(convertAmrFileToWavFile(file("cut.amr"), file("cut.wav")), int(whole - 1));
        EXPECT_EQ(readBytes(file("cut.wav")).size(), 48 + 320 * (whole - 1));
    }
}

// The first frame, and what may stand where a frame should.
TEST_F(AmrWavConversionTest, FrameTypesOutsideTheSpeechModes)
{
    const Bytes magic = "#!AMR\n";
    const Bytes speechFrame = "\x3C" + Bytes(31, '\x55');
    struct Case {
        const char* what;
        Bytes amr;
        int frames;  // 0: no WAV file
    } cases[] = {
        {"magic alone: one frame decoded from zeros", magic, 1},
        {"first frame cut short: decoded as it stands", magic + speechFrame.substr(0, 12), 1},
        {"silence descriptor and empty frames, 20 ms each", magic + "\x44" + Bytes(5, '\x11') + "\x7C\x7C", 3},
        {"empty frame first", magic + "\x7C" + speechFrame, 2},
        {"type 9 first: no AMR-NB frame", magic + "\x4C" + speechFrame, 0},
        {"type 14 after a speech frame ends the reading", magic + speechFrame + "\x74" + speechFrame, 1},
        {"no magic", "#!AMR\r\n" + speechFrame, 0},
        {"magic cut short", "#!AMR", 0},
        {"empty file", "", 0},
    };
    // A partial first frame is decoded as it stands, unlike a partial last frame in the test
    // above; types 9 and 14 stop the reading, so a file that starts with one yields no WAV file,
    // and one placed after a speech frame leaves only that frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case removes the output first, so the existence check cannot be fooled by a file
        // that an earlier case left.
        std::filesystem::remove(file("out.wav"));
        writeBytes(file("in.amr"), c.amr);
        EXPECT_EQ(convertAmrFileToWavFile(file("in.amr"), file("out.wav")), c.frames);
        EXPECT_EQ(exists("out.wav"), c.frames > 0);
        if (c.frames > 0) {
            EXPECT_EQ(readBytes(file("out.wav")).size(), 48 + 320 * size_t(c.frames));
        }
    }
    EXPECT_EQ(convertAmrFileToWavFile(file("missing.amr"), file("out2.wav")), 0);
    EXPECT_FALSE(exists("out2.wav"));
}

// Empty frames are one byte each: a small file must not become an endless WAV file.
TEST_F(AmrWavConversionTest, ConversionStopsAtThirtyMinutes)
{
    // 50 frames a second for 30 minutes is 90,000 frames; the file holds 10 more, which are not
    // converted, and the WAV file is 48 + 320 × 90,000 = 28,800,048 bytes.
    const uint32_t thirtyMinutes = 30 * 60 * 50;
    writeBytes(file("endless.amr"), "#!AMR\n" + Bytes(thirtyMinutes + 10, '\x7C'));
    EXPECT_EQ(convertAmrFileToWavFile(file("endless.amr"), file("endless.wav")), int(thirtyMinutes));
    EXPECT_EQ(std::filesystem::file_size(file("endless.wav")), 48 + 320 * uintmax_t(thirtyMinutes));
}

// A sender that changes mode from frame to frame and sends silence descriptors in pauses: every
// frame is read by its own header, nothing is skipped and no speech byte is taken for a header.
TEST_F(AmrWavConversionTest, FileMixingModesAndSilenceIsReadFrameByFrame)
{
    Samples samples = speechSamples();
    samples.insert(samples.end(), 8000, 0);  // a pause of 1 s, where DTX sends descriptors
    Bytes amr = referenceEncode(samples, {MR475, MR515, MR59, MR67, MR74, MR795, MR102, MR122}, 1);
    std::vector<int> typeCounts(16);
    size_t frames = 0;
    // Walks the frame headers, each step skipping one header byte plus the payload length that
    // referenceFrameLength gives for it, so the count and the type tally come from the same walk
    // the converter must make.
    for (size_t at = 6; at < amr.size(); at += 1 + size_t(referenceFrameLength(uint8_t(amr[at])))) {
        // The frame type is the four bits of the header byte above its low three.
        ++typeCounts[(uint8_t(amr[at]) >> 3) & 15];
        ++frames;
    }
    // Every 160 samples make one frame, pause included.
    ASSERT_EQ(frames, samples.size() / 160);
    // The product is above zero only if types 0, 7, 8 and 15 each appear at least once.
    ASSERT_GT(typeCounts[0] * typeCounts[7] * typeCounts[8] * typeCounts[15], 0) << "the mix is there";

    writeBytes(file("mixed.amr"), amr);
    EXPECT_EQ(convertAmrFileToWavFile(file("mixed.amr"), file("mixed.wav")), int(frames));
    EXPECT_TRUE(sameContent(samplesOf(readBytes(file("mixed.wav")), 48), referenceDecode(amr)));
}

TEST_F(AmrWavConversionTest, RecordedSpeechEncodesAsTheBareEncoderDoes)
{
    EXPECT_EQ(convertWavFileToAmrFile(speechWavPath(), file("speech.amr"), 1, 16), 125);

    Bytes amr = readBytes(file("speech.amr"));
    // 125 × 160 = 20,000 samples are encoded, and the file is 6 + 125 × 32 = 4006 bytes.
    EXPECT_EQ(amr.size(), 6 + 125 * 32u) << "the last 80 samples are dropped";
    EXPECT_TRUE(sameContent(amr, referenceEncode(speechSamples())));
    for (size_t at = 6; at < amr.size(); at += 32)
        ASSERT_EQ(uint8_t(amr[at]), 0x3C) << "every frame of type 7";
}

// Format chunks of every size in use, and chunks of other kinds before the samples, are walked past.
TEST_F(AmrWavConversionTest, WavLayoutsAroundTheSamples)
{
    const Samples samples = speechSamples();
    const Bytes expected = referenceEncode(samples);
    // A LIST chunk of 10 bytes, an even size that needs no pad.
    const Bytes list = "LIST" + le(10, 4) + Bytes("INFOISFT\0\0", 10);
    // A chunk of odd size is followed by a pad byte that its size does not count.
    const Bytes oddList = "LIST" + le(9, 4) + Bytes("INFOISFT\0", 9) + Bytes(1, '\0');
    // Every format size is tried with no other chunk, with the even LIST and with the padded odd
    // LIST before the samples.
    for (uint32_t formatSize : {16, 18, 20, 40}) {
        for (const Bytes& before : {Bytes(), list, oddList}) {
            SCOPED_TRACE(testing::Message() << "format " << formatSize << ", other chunk of " << before.size() << " bytes");
            writeBytes(file("in.wav"), wavFile(sampleBytes(samples), formatSize, before));
            EXPECT_EQ(convertWavFileToAmrFile(file("in.wav"), file("out.amr"), 1, 16), 125);
            EXPECT_TRUE(sameContent(readBytes(file("out.amr")), expected));
        }
    }
}

// The data chunk says where the samples end: tags written after them are no sound.
TEST_F(AmrWavConversionTest, ChunksAfterTheSamplesAreNotEncoded)
{
    const Samples samples = speechSamples();
    Bytes tags = "LIST" + le(4000, 4) + "INFO" + Bytes(3996, '\x55');
    Bytes wav = wavFile(sampleBytes(samples)) + tags;
    // The RIFF size at offset 4 is rewritten to the whole file less its first 8 bytes, so the tags
    // lie inside the RIFF and only the data chunk's own size can keep them out.
    wav.replace(4, 4, le(uint32_t(wav.size() - 8), 4));
    writeBytes(file("tagged.wav"), wav);
    EXPECT_EQ(convertWavFileToAmrFile(file("tagged.wav"), file("tagged.amr"), 1, 16), 125);
    EXPECT_TRUE(sameContent(readBytes(file("tagged.amr")), referenceEncode(samples)));
}

TEST_F(AmrWavConversionTest, WholeFramesOfTwentyMillisecondsAreEncoded)
{
    const Samples speech = speechSamples();
    // 8000 samples make 50 frames; 8100 also make 50, since the last 100 samples are too few for a
    // frame; 159 and 0 make none.
    for (auto [count, frames] : std::initializer_list<std::pair<size_t, int>>{{8000, 50}, {8100, 50}, {159, 0}, {0, 0}}) {
        SCOPED_TRACE(count);
        Samples samples(speech.begin(), speech.begin() + long(count));
        writeBytes(file("in.wav"), wavFile(sampleBytes(samples)));
        std::filesystem::remove(file("out.amr"));
        EXPECT_EQ(convertWavFileToAmrFile(file("in.wav"), file("out.amr"), 1, 16), frames);
        if (frames == 0)
            EXPECT_FALSE(exists("out.amr")) << "the magic alone is no voice message";
        else
            EXPECT_EQ(readBytes(file("out.amr")).size(), 6 + 32 * size_t(frames));
    }
}

// The samples run to the end of the file: a sparse one must not keep the recorder's thread for minutes.
TEST_F(AmrWavConversionTest, EncodingStopsAtThirtyMinutes)
{
    const uint32_t thirtyMinutes = 30 * 60 * 50;
    writeBytes(file("sparse.wav"), wavFile({}));
    // Growing the file to 2 GiB puts roughly 2^30 zero samples after the header, far more than
    // 90,000 frames of 160; only those 90,000 are encoded.
    std::filesystem::resize_file(file("sparse.wav"), uintmax_t(2) << 30);
    EXPECT_EQ(convertWavFileToAmrFile(file("sparse.wav"), file("sparse.amr"), 1, 16), int(thirtyMinutes));
    EXPECT_EQ(std::filesystem::file_size(file("sparse.amr")), 6 + 32 * uintmax_t(thirtyMinutes));
}

TEST_F(AmrWavConversionTest, StereoAndEightBitInputAreReducedToSixteenBitMono)
{
    const Samples mono = speechSamples();
    Samples stereo;
    for (int16_t s : mono)
        stereo.insert(stereo.end(), {s, s});
    writeBytes(file("stereo.wav"), wavFile(sampleBytes(stereo), 16, {}, 2, 16));
    EXPECT_EQ(convertWavFileToAmrFile(file("stereo.wav"), file("stereo.amr"), 2, 16), 125);
    EXPECT_TRUE(sameContent(readBytes(file("stereo.amr")), referenceEncode(mono)));

    Bytes narrow;
    Samples widened;
    for (int16_t s : mono) {
        // 8-bit WAV samples are unsigned around 128, so each keeps its high byte shifted up by
        // 128; the reference input is that byte moved back up, with the low byte lost.
        narrow += char(uint8_t((s >> 8) + 128));
        widened.push_back(int16_t((s >> 8) * 256));
    }
    writeBytes(file("narrow.wav"), wavFile(narrow, 16, {}, 1, 8));
    EXPECT_EQ(convertWavFileToAmrFile(file("narrow.wav"), file("narrow.amr"), 1, 8), 125);
    EXPECT_TRUE(sameContent(readBytes(file("narrow.amr")), referenceEncode(widened)));

    // Three channels or 24 bits cannot be reduced, so both calls return 0 and leave no file.
    EXPECT_EQ(convertWavFileToAmrFile(speechWavPath(), file("odd.amr"), 3, 16), 0);
    EXPECT_EQ(convertWavFileToAmrFile(speechWavPath(), file("odd.amr"), 1, 24), 0);
    EXPECT_FALSE(exists("odd.amr"));
}

TEST_F(AmrWavConversionTest, WavInputThatCannotBeEncoded)
{
    EXPECT_EQ(convertWavFileToAmrFile(file("missing.wav"), file("missing.amr"), 1, 16), 0);
    EXPECT_FALSE(exists("missing.amr"));

    Bytes noData = wavFile(sampleBytes(speechSamples()));
    // With the data chunk renamed, there are no samples to find.
    noData.replace(noData.find("data"), 4, "junk");
    writeBytes(file("nodata.wav"), noData);
    EXPECT_EQ(convertWavFileToAmrFile(file("nodata.wav"), file("nodata.amr"), 1, 16), 0);
    EXPECT_FALSE(exists("nodata.amr"));

    writeBytes(file("short.wav"), "RIFF");
    EXPECT_EQ(convertWavFileToAmrFile(file("short.wav"), file("short.amr"), 1, 16), 0);
    EXPECT_FALSE(exists("short.amr"));
}

TEST_F(AmrWavConversionTest, RoundTripKeepsTheDurationWithinOneFrame)
{
    ASSERT_EQ(convertWavFileToAmrFile(speechWavPath(), file("trip.amr"), 1, 16), 125);
    ASSERT_EQ(convertAmrFileToWavFile(file("trip.amr"), file("trip.wav")), 125);
    // Each 16-bit sample is 2 bytes after the 48-byte header.
    size_t samples = (readBytes(file("trip.wav")).size() - 48) / 2;
    // The encoding drops at most a partial frame, so the loss stays under 160 samples.
    EXPECT_LT(kSpeechWavSamples - samples, 160u);
}

// A write that fails half-way (a full disk) must not leave a short file where a copy is looked for,
// nor touch the one that was there.
TEST_F(AmrWavConversionTest, FailedWriteLeavesNoPartialFile)
{
    writeBytes(file("clip.wav"), "older copy");
    writeBytes(file("speech.amr"), "older message");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that going past the limit makes the write fail instead of ending the
    // process.
    auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, to 2000 bytes, below either output (113,328 and 4006 bytes),
    // and it is restored right after the two conversions.
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);

    int decoded = convertAmrFileToWavFile(ConciergeVoice::clipPath(), file("clip.wav"));
    int encoded = convertWavFileToAmrFile(speechWavPath(), file("speech.amr"), 1, 16);

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(encoded, 0);
    EXPECT_EQ(readBytes(file("clip.wav")), "older copy");
    EXPECT_EQ(readBytes(file("speech.amr")), "older message");
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.path()))
        files += entry.path().string().find(".tmp-") != std::string::npos;
    EXPECT_EQ(files, 0u) << "no temporary file left behind";
}

TEST_F(AmrWavConversionTest, HeaderTests)
{
    struct Case {
        Bytes bytes;
        bool amr;
        bool mp3;
    } cases[] = {
        {"#!AMR\n\x3C", true, false}, {"#!AMR\n", true, false}, {"#!AMR", false, false},
        {"ID3\x04", false, true},      {"ID3", false, true},      {"ID", false, false},
        {"", false, false},
    };
    // The AMR check needs the whole 6-byte magic and the MP3 check only the 3 bytes ID3; shorter
    // files and missing ones give false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeBytes(file("head"), c.bytes);
        EXPECT_EQ(isAmrFileHeader(file("head")), c.amr);
        EXPECT_EQ(isMp3FileHeader(file("head")), c.mp3);
    }
    EXPECT_FALSE(isAmrFileHeader(file("missing")));
    EXPECT_FALSE(isMp3FileHeader(file("missing")));
}

} // namespace
