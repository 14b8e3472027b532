#pragma once

// DateContext holds the ICU objects behind the platform's dates for the calling thread: the time zone
// and the locale that Clock names, a Gregorian calendar in them, and the date formatters made for
// them. ICU's calendars and formatters must not be shared between threads and cost far more to make
// than to use, so each thread keeps its own: made on first use, reused by every later call, and made
// anew only after Clock's zone or locale changed. For the foundation's date classes (Calendar,
// DateFormatter, Clock, Value); code above the foundation uses those instead.
//
// What a context hands out belongs to it: use it within the call that asked for it.

#include "platform/foundation/Value.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class DateContext {
public:
    // The calling thread's context, brought up to date with Clock's zone and locale.
    static DateContext& current();

    // Whether `name` is a zone of the IANA database as ICU knows it ("Asia/Shanghai", "UTC"); custom
    // offsets ("GMT+8") and POSIX rules ("CST-8") are not.
    static bool isKnownZone(const std::string& name);
    // ICU's milliseconds for `date`, held within a few hundred thousand years of 1970 (far inside
    // every calendar's range); a date that is not a number reads as 1970.
    static UDate udate(Date date);
    // "2026-12-12 12:47:52 +0000": the date in UTC as Foundation describes dates.
    static std::string utcDescription(Date date);

    const icu::TimeZone& zone() const { return *zone_; }
    // The thread's calendar, set to `date`.
    icu::Calendar& calendarAt(Date date);
    // A strict Gregorian calendar in UTC, cleared, for reading a text's fields where every wall time
    // exists.
    icu::Calendar& fieldCalendar();
    // A formatter for `pattern` (not lenient, Gregorian, in the zone and locale), or nullptr when ICU
    // cannot make one. The few patterns used last are kept for the calls after.
    icu::SimpleDateFormat* formatter(const std::string& pattern);
    // Whether the locale's best pattern for the skeleton "j" shows a day period ("a").
    bool uses12HourClock();

    DateContext(const DateContext&) = delete;
    DateContext& operator=(const DateContext&) = delete;

private:
    DateContext() = default;
    void reset(uint64_t generation);

    uint64_t generation_ = 0;
    std::unique_ptr<icu::TimeZone> zone_;
    icu::Locale locale_;
    std::unique_ptr<icu::GregorianCalendar> calendar_;
    std::unique_ptr<icu::GregorianCalendar> fieldCalendar_;
    // Most recently used first; the formatter is null when ICU refused the pattern.
    std::list<std::pair<std::string, std::unique_ptr<icu::SimpleDateFormat>>> formatters_;
    std::optional<bool> twelveHour_;
};
