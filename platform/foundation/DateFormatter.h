#pragma once

// DateFormatter turns dates into texts and back with a date pattern in the notation of Unicode
// Technical Standard #35, as Foundation's date formatter takes it ("yyyy-MM-dd HH:mm",
// "yyyy年MM月dd日 EEEE", "ah:mm"; text between single quotes is literal), in the platform's time
// zone and locale and the Gregorian calendar (see Clock). ICU's SimpleDateFormat does the work; the
// zone and locale are read at each call, so one formatter follows a test that changes them. A
// formatter holds only its pattern and may be used from any thread: ICU's formatters behind it are
// made once per thread, pattern, zone and locale, and reused.
//
// A pattern ICU refuses (a letter that is no field, such as "j") formats as the empty text and
// parses nothing.
//
// Parsing is strict: the whole text must match the pattern, numbers must be in range for their
// field and the day must exist in its month ("2026-02-30" gives nothing). A number field of two
// letters that stands between literals also takes one digit ("2026-2-5"); abutting fields
// ("yyyyMMdd") take exactly their width. Fields the pattern lacks are taken from 1970-01-01 00:00:00
// local time, and a two-digit year lies within the 80 years before and the 20 after the clock's year.

#include "platform/foundation/Value.h"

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

    // Whether the platform's locale shows times on a 12-hour clock: its best pattern for the skeleton
    // "j" has a day period ("a"), as ICU's locale data gives it.
    static bool localeUses12HourClock();

private:
    std::string pattern_;
};
