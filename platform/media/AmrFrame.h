#pragma once

// The AMR-NB file format as voice messages store it (RFC 4867, section 5): the magic line "#!AMR\n",
// then frames, each a header byte whose frame type tells how many bytes follow. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr char kAmrMagic[] = "#!AMR\n";
inline constexpr size_t kAmrMagicSize = sizeof kAmrMagic - 1;

// The bytes that follow a frame's header byte; none for types 9 to 14, which are other codecs'
// descriptors or reserved and so no part of an AMR-NB file.
std::optional<int> amrFrameBytes(uint8_t header);

// Whether the file is AMR-NB that decodes to sound: the magic, then no frame at all or a first
// frame of an AMR-NB type. False for a file that cannot be read.
bool amrFileDecodes(const std::string& path);
