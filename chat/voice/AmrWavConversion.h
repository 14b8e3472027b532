#pragma once

// Voice messages travel as AMR-NB files (the single-channel storage format of RFC 4867: the magic
// "#!AMR\n", then frames of one header byte and their speech bytes); the phone plays and records WAV
// files of 16-bit mono PCM at 8000 Hz. These functions move between the two over opencore-amr's
// decoder and its encoder (12.2 kbit/s, discontinuous transmission off).
//
// Every conversion runs on the caller's thread with all its state on its own stack: different files
// may be converted at the same time. Output is written under a temporary name and moved into place
// when complete, so a failed or interrupted conversion leaves no file at the output path.

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kVoiceSamplesPerFrame = 160;  // 20 ms at 8000 Hz
constexpr int kWavHeaderSize = 48;
// Either way a file is converted for at most 30 minutes. Empty frames take one byte each, so without a
// bound a small AMR file could fill the disk with silence while the main thread waits for it; a WAV
// file's samples run to its end, which a sparse file can put gigabytes away.
constexpr uint32_t kMaxWavFrames = 30 * 60 * 50;

// Decodes the AMR-NB file at `amrPath` into a WAV file at `wavPath` (48-byte header, 320 bytes a
// frame). Answers the number of frames written, 0 when nothing was converted: the AMR file cannot be
// opened, lacks the magic or starts with a frame type that no AMR-NB file carries (9 to 14), or the
// WAV file cannot be written; then no WAV file is made. At most kMaxWavFrames frames are converted.
//
// Each frame is read by its own header byte: speech frames of every mode (types 0 to 7), silence
// descriptors (8) and empty frames (15) each give 20 ms. A frame cut short by the end of the file,
// or one of type 9 to 14, ends the reading. A file that holds only the magic gives one frame, decoded
// from an all-zero frame, and so does a first frame cut short (from the bytes there are).
int convertAmrFileToWavFile(const std::string& amrPath, const std::string& wavPath);

// Encodes the samples of the WAV file at `wavPath` into an AMR-NB file at `amrPath`, one frame of type
// 7 per 160 samples; a trailing block of fewer samples is dropped. The layout comes from the caller,
// not from the file: 1 or 2 channels (two are mixed to one), 8 bits (unsigned) or 16. The samples are
// taken as 8000 Hz, from just after the first "data" chunk's header (chunks are walked with their
// pad bytes) to the end of the file, at most kMaxWavFrames frames of them.
//
// Answers the number of frames written; 0 when nothing was converted, and then no AMR file is made:
// the WAV file cannot be opened, the layout is not one of the above, writing fails, or the file has
// no "data" chunk or not one whole frame of samples.
int convertWavFileToAmrFile(const std::string& wavPath, const std::string& amrPath, int channels,
                            int bitsPerSample);

// Writes the 48-byte WAV header for `frames` frames of 8000 Hz 16-bit mono at the file's current
// position: "RIFF", 320 x n + 40, "WAVE", a 20-byte "fmt " chunk (PCM, 1 channel, 8000 Hz, 16000
// bytes a second, 2-byte sample frames, 16 bits, four zero bytes), "data", 320 x n.
void writeWavFileHeader(FILE* file, uint32_t frames);

// Whether the file begins with "#!AMR\n" / with "ID3" (an MP3 tag). False for a shorter file or one
// that cannot be opened.
bool isAmrFileHeader(const std::string& path);
bool isMp3FileHeader(const std::string& path);
