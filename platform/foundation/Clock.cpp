/*
 * Keeps all clock settings in one never-freed state guarded by one mutex: manual mode and time,
 * the system clock's forward shift, the zone and locale names, and the change handler. The time
 * setters change the state under the lock, then call the handler after releasing it. The zone and
 * locale setters instead bump an atomic generation, which DateContext compares to rebuild its
 * calendars.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/DateContext.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

struct ClockState {
    std::mutex mutex;
    bool manual = false;
    double manualNow = 0;
    double systemAhead = 0;
    std::string zoneName = "UTC";
    std::string locale = "zh_CN";
    std::atomic<uint64_t> dateSettingsGeneration { 1 };
    std::function<void()> changeHandler;

    ClockState()
    {
        const char* tz = std::getenv("TZ");
        std::string name = tz ? tz : "";
        // A TZ of ":Asia/Shanghai" reads as "Asia/Shanghai". An empty or unknown name leaves
        // "UTC".
        if (!name.empty() && name.front() == ':')
            name.erase(0, 1);
        if (DateContext::isKnownZone(name))
            zoneName = name;
    }
};

// Never destroyed: threads and exit handlers may still ask for the time while statics go away.
ClockState& state()
{
    static ClockState* clock = new ClockState;
    return *clock;
}

double systemNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void notifyChange()
{
    // The handler is copied under the lock and called after release, so a handler that reads the
    // clock does not block on the same non-recursive mutex.
    std::function<void()> handler;
    {
        std::lock_guard lock(state().mutex);
        handler = state().changeHandler;
    }
    if (handler)
        handler();
}

}  // namespace

double Clock::now()
{
    {
        std::lock_guard lock(state().mutex);
        if (state().manual)
            return state().manualNow;
        // The forward shift applies only to the system clock; a manual clock ignores it.
        return systemNow() + state().systemAhead;
    }
}

void Clock::setManual(double secondsSince1970)
{
    if (!std::isfinite(secondsSince1970))
        return;
    {
        std::lock_guard lock(state().mutex);
        state().manual = true;
        state().manualNow = secondsSince1970;
    }
    notifyChange();
}

void Clock::advance(double seconds)
{
    // !(seconds > 0) also rejects zero and NaN. On the system clock the call returns below without
    // waking anyone.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    {
        std::lock_guard lock(state().mutex);
        if (!state().manual)
            return;
        state().manualNow += seconds;
    }
    notifyChange();
}

void Clock::setSystem()
{
    {
        std::lock_guard lock(state().mutex);
        state().manual = false;
    }
    notifyChange();
}

void Clock::moveSystemClockAhead(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    {
        std::lock_guard lock(state().mutex);
        state().systemAhead += seconds;
    }
    notifyChange();
}

bool Clock::isManual()
{
    std::lock_guard lock(state().mutex);
    return state().manual;
}

std::string Clock::timeZone()
{
    std::lock_guard lock(state().mutex);
    return state().zoneName;
}

bool Clock::setTimeZone(const std::string& ianaName)
{
    if (!DateContext::isKnownZone(ianaName))
        return false;
    std::lock_guard lock(state().mutex);
    state().zoneName = ianaName;
    ++state().dateSettingsGeneration;
    return true;
}

std::string Clock::locale()
{
    std::lock_guard lock(state().mutex);
    return state().locale;
}

void Clock::setLocale(const std::string& identifier)
{
    if (identifier.empty())
        return;
    std::lock_guard lock(state().mutex);
    state().locale = identifier;
    ++state().dateSettingsGeneration;
}

int Clock::utcOffsetAt(double secondsSince1970)
{
    int32_t rawOffset = 0;
    int32_t savingsOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    DateContext::current().zone().getOffset(DateContext::udate(Date { secondsSince1970 }), false, rawOffset,
                                            savingsOffset, status);
    // ICU answers in milliseconds: a raw offset of 28,800,000 with no saving gives 28800. A
    // failure reads as UTC, 0.
    return U_SUCCESS(status) ? (rawOffset + savingsOffset) / 1000 : 0;
}

uint64_t Clock::dateSettingsGeneration()
{
    return state().dateSettingsGeneration.load();
}

void Clock::setChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(state().mutex);
    state().changeHandler = std::move(handler);
}
