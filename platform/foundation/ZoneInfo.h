#pragma once

// ZoneInfo is one time zone as the system's tzdata describes it (a TZif file under
// /usr/share/zoneinfo): the moments at which its offset from UTC changed, and the rule that carries
// daylight saving on past the last listed moment. It answers the offset at any moment without
// touching the process's TZ or the C library's zone state. Immutable once built, so one instance may
// be shared by any number of threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZoneInfo {
public:
    // Reads the zone named `ianaName` ("Asia/Shanghai") from the system's tzdata; nullptr when no
    // such zone exists or the name is not a plain zone name (no absolute paths, no "..").
    static std::shared_ptr<const ZoneInfo> load(const std::string& ianaName);
    // Builds a zone from the bytes of a TZif file; nullptr when they are not one.
    static std::shared_ptr<const ZoneInfo> parse(std::string_view bytes);
    // UTC itself, also when the system has no tzdata.
    static std::shared_ptr<const ZoneInfo> utc();

    // Offset in seconds east of UTC at the given moment.
    int utcOffsetAt(int64_t secondsSince1970) const;

    // A POSIX TZ rule ("CST-8", "EST5EDT,M3.2.0,M11.1.0"): the offsets after the last transition.
    struct Rule {
        // One end of daylight saving, as POSIX writes it: Jn (day 1..365 without Feb 29), n (day
        // 0..365) or Mm.w.d (weekday d of week w of month m, week 5 meaning the last).
        struct Change {
            char kind = 'M';  // 'J', 'N' or 'M'
            int day = 0;      // for 'J' and 'N'
            int month = 0, week = 0, weekday = 0;
            int32_t time = 7200;  // seconds after local midnight
        };
        int32_t standardOffset = 0;  // seconds east of UTC
        bool hasDaylight = false;
        int32_t daylightOffset = 0;
        Change start, end;

        static std::optional<Rule> parse(std::string_view text);
        int32_t offsetAt(int64_t secondsSince1970) const;
    };

    ZoneInfo(const ZoneInfo&) = delete;
    ZoneInfo& operator=(const ZoneInfo&) = delete;

private:
    ZoneInfo() = default;

    std::vector<int64_t> transitions_;       // ascending moments at which the offset changed
    std::vector<uint8_t> transitionTypes_;   // index into typeOffsets_ for each transition
    std::vector<int32_t> typeOffsets_;       // never empty
    std::optional<Rule> rule_;               // after the last transition, when the file has one
};
