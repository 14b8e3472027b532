/*
 * Turns the conversion helpers' results into the interface's int codes: a header match gives 1,
 * and a positive converted-frame count gives 0, anything else 1.
 */
#include "chat/voice/VoiceConverter.h"

#include "chat/voice/AmrWavConversion.h"

int VoiceConverter::isAMRFile(const std::string& path)
{
    return isAmrFileHeader(path) ? 1 : 0;
}

int VoiceConverter::isMP3File(const std::string& path)
{
    return isMp3FileHeader(path) ? 1 : 0;
}

int VoiceConverter::amrToWav(const std::string& amrPath, const std::string& wavSavePath)
{
    return convertAmrFileToWavFile(amrPath, wavSavePath) > 0 ? 0 : 1;
}

int VoiceConverter::wavToAmr(const std::string& wavPath, const std::string& amrSavePath)
{
    return convertWavFileToAmrFile(wavPath, amrSavePath, 1, 16) > 0 ? 0 : 1;
}
