#include "platform/foundation/Clock.h"

#include "platform/foundation/ZoneInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

struct ClockState {
    std::mutex mutex;
    bool manual = false;
    double manualNow = 0;
    std::string zoneName;
    std::shared_ptr<const ZoneInfo> zone;
    std::string locale = "zh_CN";
    std::function<void()> changeHandler;

    ClockState()
    {
        const char* tz = std::getenv("TZ");
        std::string name = tz ? tz : "";
        if (!name.empty() && name.front() == ':')
            name.erase(0, 1);
        zone = name.empty() ? nullptr : ZoneInfo::load(name);
        zoneName = zone ? name : "UTC";
        if (!zone)
            zone = ZoneInfo::utc();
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
    }
    return systemNow();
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
    auto zone = ZoneInfo::load(ianaName);
    if (!zone)
        return false;
    std::lock_guard lock(state().mutex);
    state().zoneName = ianaName;
    state().zone = std::move(zone);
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
}

int Clock::utcOffsetAt(double secondsSince1970)
{
    std::shared_ptr<const ZoneInfo> zone;
    {
        std::lock_guard lock(state().mutex);
        zone = state().zone;
    }
    // Far beyond any calendar the app shows; keeps the conversion to whole seconds defined.
    constexpr double kLimit = 1e15;
    if (std::isnan(secondsSince1970))
        return zone->utcOffsetAt(0);
    const double clamped = std::clamp(std::floor(secondsSince1970), -kLimit, kLimit);
    return zone->utcOffsetAt(static_cast<int64_t>(clamped));
}

void Clock::setChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(state().mutex);
    state().changeHandler = std::move(handler);
}
