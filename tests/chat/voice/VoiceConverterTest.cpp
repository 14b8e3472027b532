/*
 * Converts the recorded AMR clip to WAV and back through a folder with a non-ASCII name, and
 * checks the integer answers. A conversion that yields at least one frame answers 0, while a
 * missing source, a source of the wrong format or too little audio answers 1; the AMR and MP3
 * checks answer 1 or 0.
 */
#include "chat/voice/VoiceConverter.h"

#include "VoiceTestFiles.h"
#include "service/voice/ConciergeVoice.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(VoiceConverterTest, AnswersZeroForAConversionOfAtLeastOneFrame)
{
    TempDataFolder folder;
    // Paths are handed on as UTF-8: a folder with a Chinese name converts like any other.
    std::string dir = folder.path() + "/语音";
    std::filesystem::create_directories(dir);

    EXPECT_EQ(VoiceConverter::amrToWav(ConciergeVoice::clipPath(), dir + "/clip.wav"), 0);
    EXPECT_EQ(VoiceConverter::wavToAmr(dir + "/clip.wav", dir + "/clip.amr"), 0);
    EXPECT_EQ(VoiceConverter::isAMRFile(dir + "/clip.amr"), 1);
    EXPECT_EQ(VoiceConverter::isMP3File(dir + "/clip.amr"), 0);

    EXPECT_EQ(VoiceConverter::amrToWav(dir + "/missing.amr", dir + "/missing.wav"), 1);
    EXPECT_EQ(VoiceConverter::amrToWav(speechWavPath(), dir + "/notamr.wav"), 1);
    // 318 zero bytes are 159 samples, one short of the 160 that make a frame, so no frame can be
    // encoded and the conversion answers 1.
    Bytes tooShort = wavFile(Bytes(318, '\0'));
    writeBytes(dir + "/short.wav", tooShort);
    EXPECT_EQ(VoiceConverter::wavToAmr(dir + "/short.wav", dir + "/short.amr"), 1);
}

} // namespace
