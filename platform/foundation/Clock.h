#pragma once

// Clock is the one source of "now" for the whole platform: dates, daily checks, delayed work, timers
// and overlay dismissals all read it. It starts as the system clock. A test can take it over with
// setManual(): from then on time stands still until the test sets or advances it, and delayed work
// and timers on the main run loop fire as the clock passes their time. Safe to use from any thread.
//
// The time zone and locale of the platform live here too, so that day texts ("yyyy-MM-dd") follow
// what a test sets.

#include <cstdint>
#include <functional>
#include <string>

class Clock {
public:
    // Seconds since 1970-01-01 00:00:00 UTC, with sub-second precision.
    static double now();

    // Takes the clock over: time stands at `secondsSince1970` until set or advanced again.
    static void setManual(double secondsSince1970);
    // Moves a manual clock forward (a no-op on the system clock); wakes the main run loop so that due
    // work runs. Negative amounts are ignored: the clock never runs backwards.
    static void advance(double seconds);
    // Back to the system clock.
    static void setSystem();
    // The system clock read `seconds` further ahead from now on, added to what was moved before
    // (never back): the phone's date moved forward, as a person may set it or a day may pass. For the
    // `corvel` program; tests take the clock over instead.
    static void moveSystemClockAhead(double seconds);
    static bool isManual();

    // The platform's time zone as an IANA name ("Asia/Shanghai"); default "UTC" unless TZ names one.
    // Zones are those ICU knows by their IANA name; setting any other name changes nothing and
    // returns false.
    static std::string timeZone();
    static bool setTimeZone(const std::string& ianaName);
    // The platform's locale identifier ("zh_CN"); default "zh_CN".
    static std::string locale();
    static void setLocale(const std::string& identifier);

    // Offset in seconds of the platform's time zone from UTC at the given moment.
    static int utcOffsetAt(double secondsSince1970);
    // Counts the changes of the time zone and the locale, so that what was made for one setting
    // (ICU's calendars and formatters) can tell it is out of date.
    static uint64_t dateSettingsGeneration();

    // Called, without the clock's lock held, whenever the clock is set, advanced or handed back to
    // the system, so that the main run loop re-checks its delayed work. The run loop installs it;
    // until then changes simply wake nobody.
    static void setChangeHandler(std::function<void()> handler);
};
