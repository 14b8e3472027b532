#pragma once

// DateFormatter turns dates into texts and back with a date pattern in the notation of Foundation's
// date formatter ("yyyy-MM-dd HH:mm", "yyyy年MM月dd日 EEEE", "ah:mm"), in the platform's time zone and
// locale (see Clock). The zone and locale are read at each call, so one formatter follows a test
// that changes them. A formatter holds only its pattern; it may be used from any thread, one thread
// at a time per formatter.
//
// Pattern letters: y (yy: two digits; y, yyyy: the full year, padded to the count), M (M, MM: number;
// MMM, MMMM: month name), d, H (0-23), h (1-12), k (1-24), K (0-11), m, s, a (上午/下午 for Chinese
// locales, AM/PM otherwise) and E (E to EEE: short weekday, 周一 / Mon; EEEE: full, 星期一 / Monday;
// EEEEE: narrow). Text between single quotes is literal ('' is a quote), as is every character that
// is not an ASCII letter; other letters are also taken literally.
//
// Parsing is strict: the whole text must match the pattern, numbers must be in range for their
// field and the day must exist in its month ("2026-02-30" gives nothing). Fields the pattern lacks
// are taken from 1970-01-01 00:00:00 local time.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class DateFormatter {
public:
    DateFormatter() = default;
    explicit DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}

    void setDateFormat(std::string pattern) { pattern_ = std::move(pattern); }
    const std::string& dateFormat() const { return pattern_; }

    std::string stringFromDate(Date date) const;
    std::optional<Date> dateFromString(std::string_view text) const;

    // Calendar helpers, in the platform's time zone.
    // 00:00:00 local time of the day `date` falls on.
    static Date startOfDay(Date date);
    static bool isSameDay(Date a, Date b);
    // Calendar days from the local day of `from` to that of `to` (negative when `to` is earlier).
    static int64_t daysBetween(Date from, Date to);
    // Whether the platform's locale shows times on a 12-hour clock with a day-period marker, as
    // Foundation's best pattern for the skeleton "j" tells.
    static bool localeUses12HourClock();

private:
    std::string pattern_;
};
