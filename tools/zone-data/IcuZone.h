#pragma once

// IcuZone is one zone as ICU's zone table keeps it: transitions split by whether they fit 32 bits,
// local time types as (raw offset, summer saving) pairs with type 0 before the first transition, and
// an optional yearly rule that takes over from a final year on.

#include "PosixZoneRule.h"
#include "TzifFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct IcuZone {
    std::vector<int64_t> transitions;
    std::vector<uint8_t> typeMap;
    std::vector<std::pair<int32_t, int32_t>> types;  // raw offset, summer saving; seconds
    // The yearly rule as ICU's rule table holds it: start and end (month, day, day of week, time,
    // time mode) and the saving.
    std::optional<std::array<int32_t, 11>> finalRule;
    int32_t finalRaw = 0;
    int finalYear = 0;

    // Nullopt when the file's zone can't be held (over 256 types).
    static std::optional<IcuZone> from(const TzifFile& file);

    // The zone in ICU's resource text, as one anonymous table; `ruleName` names its final rule.
    std::string resourceText(const std::string& ruleName) const;
};
