/*
 * Parses a compiled zone file: a header gives six counts, a data block holds the transition times,
 * their type indices and the local time types, and version 2 and later files follow the 32-bit
 * block with a second header, a 64-bit block and a footer. One Reader walks the bytes through all
 * of it, so each step starts where the last stopped. readHeader and readBlock return nullopt on
 * counts or values the format forbids, and parse keeps only the last block it reads.
 */
#include "TzifFile.h"

#include <cstddef>

namespace {

// Reads big-endian numbers from the front of a byte range, failing once it runs out.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool skip(size_t count)
    {
        if (count > bytes_.size())
            return false;
        bytes_.remove_prefix(count);
        return true;
    }

    // Bytes are taken most significant first: 01 02 gives 0x0102, which is 258.
    std::optional<uint64_t> unsignedOf(size_t width)
    {
        if (width > bytes_.size())
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value = (value << 8) | uint8_t(bytes_[i]);
        bytes_.remove_prefix(width);
        return value;
    }

    // A 4-byte value is sign-extended through int32_t, so FF FF FF FF reads as -1 rather than
    // 4294967295.
    std::optional<int64_t> signedOf(size_t width)
    {
        auto value = unsignedOf(width);
        if (!value)
            return std::nullopt;
        if (width == 8)
            return int64_t(*value);
        return int64_t(int32_t(uint32_t(*value)));
    }

    std::string_view rest() const { return bytes_; }

private:
    std::string_view bytes_;
};

struct Counts {
    uint64_t isUt = 0, isStd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

// The header of a data block; nullopt unless it has the magic and counts the format allows.
std::optional<Counts> readHeader(Reader& reader, char& version)
{
    // 44 bytes cover the magic, the version byte, 15 reserved bytes and six 4-byte counts, so the
    // skip and the count reads below cannot run out.
    std::string_view rest = reader.rest();
    if (rest.size() < 44 || rest.substr(0, 4) != "TZif")
        return std::nullopt;
    version = rest[4];
    reader.skip(20);
    Counts counts;
    // The counts come in the file's order: UT indicators, standard indicators, leap seconds,
    // transitions, types, abbreviation characters.
    uint64_t* fields[] = {&counts.isUt, &counts.isStd, &counts.leap, &counts.time, &counts.type, &counts.chars};
    for (uint64_t* field : fields)
        *field = *reader.unsignedOf(4);
    // A transition names its type in one byte, so at most 256 types can be referred to.
    if (counts.type == 0 || counts.type > 256 || counts.chars == 0)
        return std::nullopt;
    if ((counts.isUt != 0 && counts.isUt != counts.type) || (counts.isStd != 0 && counts.isStd != counts.type))
        return std::nullopt;
    return counts;
}

// Each transition has a time and a one-byte type index, each type six bytes, each leap second a
// time and a 4-byte count, and each indicator one byte. For example, 2 transitions, 1 type and 4
// characters at width 4 give 8+2+6+4 = 20.
size_t blockSize(const Counts& counts, size_t timeWidth)
{
    return counts.time * timeWidth + counts.time + counts.type * 6 + counts.chars + counts.leap * (timeWidth + 4) +
           counts.isStd + counts.isUt;
}

std::optional<TzifFile> readBlock(Reader& reader, const Counts& counts, size_t timeWidth)
{
    // One check against the whole block means every read below has its bytes, so the dereferences
    // never meet an empty optional.
    if (blockSize(counts, timeWidth) > reader.rest().size())
        return std::nullopt;
    TzifFile file;
    for (uint64_t i = 0; i < counts.time; ++i)
        file.transitions.push_back({*reader.signedOf(timeWidth), 0});
    for (auto& transition : file.transitions) {
        transition.type = uint8_t(*reader.unsignedOf(1));
        if (transition.type >= counts.type)
            return std::nullopt;
    }
    // Times must rise strictly; an equal or earlier neighbour rejects the file.
    for (size_t i = 1; i < file.transitions.size(); ++i) {
        if (file.transitions[i].at <= file.transitions[i - 1].at)
            return std::nullopt;
    }
    for (uint64_t i = 0; i < counts.type; ++i) {
        TzifType type;
        type.utcOffset = int32_t(*reader.signedOf(4));
        type.isDst = *reader.unsignedOf(1) != 0;
        reader.skip(1);  // the abbreviation's index
        // RFC 8536 keeps offsets within a day either way.
        if (type.utcOffset <= -86400 || type.utcOffset >= 86400)
            return std::nullopt;
        file.types.push_back(type);
    }
    // This leaves the reader at the block's end, where a version 2 file's second header or footer
    // begins.
    reader.skip(counts.chars + counts.leap * (timeWidth + 4) + counts.isStd + counts.isUt);
    return file;
}

}  // namespace

std::optional<TzifFile> TzifFile::parse(std::string_view bytes)
{
    Reader reader(bytes);
    char version = 0;
    auto first = readHeader(reader, version);
    if (!first)
        return std::nullopt;
    // A zero version byte marks a version 1 file, which has only the 32-bit block.
    if (version == '\0')
        return readBlock(reader, *first, 4);

    // Version 2 and later repeat the data with 64-bit times, then give the footer.
    if (!reader.skip(blockSize(*first, 4)))
        return std::nullopt;
    char secondVersion = 0;
    auto second = readHeader(reader, secondVersion);
    if (!second)
        return std::nullopt;
    auto file = readBlock(reader, *second, 8);
    if (!file)
        return std::nullopt;
    std::string_view rest = reader.rest();
    // The footer is the TZ string framed by newlines; "\n\n" gives an empty footer.
    if (rest.size() < 2 || rest[0] != '\n')
        return std::nullopt;
    size_t end = rest.find('\n', 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    file->footer = std::string(rest.substr(1, end - 1));
    return file;
}
