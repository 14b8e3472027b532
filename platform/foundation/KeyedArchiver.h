#pragma once

// Keyed archiving: a Value to bytes and back without loss. Every kind of value survives the round
// trip exactly: null, booleans (distinct from the integers 0 and 1), 64-bit integers, doubles bit for
// bit (-0.0, infinities and NaN included), texts of any bytes (embedded NULs too), data, dates, and
// arrays and dictionaries nested up to maxDepth levels. Nil has a code of its own so that even a
// container built with a nil inside (which Foundation would not allow) comes back as it went in.
// App objects are references to live objects and cannot be archived.
//
// The archive is "CVKA", a format version byte, then the root value: a one-byte tag followed by its
// content; lengths and counts are LEB128 varints, fixed-size numbers little-endian.

#include "platform/foundation/Value.h"

#include <optional>
#include <vector>

class KeyedArchiver {
public:
    static constexpr int maxDepth = 512;

    // The archive of `value`, or nil when it holds an app object or is nested deeper than maxDepth.
    static Value archivedDataWithRootObject(const Value& value);
    // The same as bytes; nothing when the value can't be archived.
    static std::optional<std::vector<uint8_t>> archive(const Value& value);
};

class KeyedUnarchiver {
public:
    // The value in the archive, or nil when the data is not a well-formed archive of this format
    // (any damage, truncation or trailing bytes count as not an archive).
    static Value unarchiveObjectWithData(const Data& data);
    // The same, telling an archived nil apart from data that is not an archive.
    static std::optional<Value> unarchive(const std::vector<uint8_t>& bytes);
};
