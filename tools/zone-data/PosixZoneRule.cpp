#include "PosixZoneRule.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr int32_t kDay = 86400;

bool isLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int64_t year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// Reads a TZ string from the front, one field at a time.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return text_.empty(); }
    bool take(char c)
    {
        if (text_.empty() || text_.front() != c)
            return false;
        text_.remove_prefix(1);
        return true;
    }

    // A zone abbreviation: three or more letters, or anything but '>' within angle brackets.
    bool name()
    {
        if (take('<')) {
            size_t end = text_.find('>');
            if (end == std::string_view::npos || end < 3)
                return false;
            text_.remove_prefix(end + 1);
            return true;
        }
        size_t length = 0;
        while (length < text_.size() && std::isalpha(static_cast<unsigned char>(text_[length])))
            ++length;
        text_.remove_prefix(length);
        return length >= 3;
    }

    std::optional<int> number(int maximum)
    {
        size_t length = 0;
        int value = 0;
        while (length < text_.size() && std::isdigit(static_cast<unsigned char>(text_[length]))) {
            value = value * 10 + (text_[length] - '0');
            if (value > maximum)
                return std::nullopt;
            ++length;
        }
        if (length == 0)
            return std::nullopt;
        text_.remove_prefix(length);
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds, hours up to `maxHours`.
    std::optional<int32_t> duration(int maxHours)
    {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        auto hours = number(maxHours);
        if (!hours)
            return std::nullopt;
        int32_t seconds = *hours * 3600;
        if (take(':')) {
            auto minutes = number(59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                auto rest = number(59);
                if (!rest)
                    return std::nullopt;
                seconds += *rest;
            }
        }
        return sign * seconds;
    }

    std::optional<PosixDate> date()
    {
        PosixDate date;
        if (take('M')) {
            auto month = number(12);
            if (!month || *month < 1 || !take('.'))
                return std::nullopt;
            auto week = number(5);
            if (!week || *week < 1 || !take('.'))
                return std::nullopt;
            auto weekday = number(6);
            if (!weekday)
                return std::nullopt;
            date.month = *month;
            date.week = *week;
            date.weekday = *weekday;
        } else if (take('J')) {
            auto day = number(365);
            if (!day || *day < 1)
                return std::nullopt;
            date.kind = PosixDate::Kind::JulianNoLeap;
            date.day = *day;
        } else {
            auto day = number(365);
            if (!day)
                return std::nullopt;
            date.kind = PosixDate::Kind::ZeroBased;
            date.day = *day;
        }
        if (take('/')) {
            auto time = duration(167);
            if (!time)
                return std::nullopt;
            date.time = *time;
        }
        return date;
    }

private:
    std::string_view text_;
};

// A year without 29 February: the month lengths every year has at least.
constexpr int kCommonYear = 2001;

// Month and day (both from 1) of day `dayOfYear` (1 to 365) in a common year.
std::pair<int, int> monthAndDayOfCommonYear(int dayOfYear)
{
    int month = 1;
    while (dayOfYear > monthLength(kCommonYear, month)) {
        dayOfYear -= monthLength(kCommonYear, month);
        ++month;
    }
    return {month, dayOfYear};
}

// Days since 1970 of the date's day in `year`.
int64_t dayOf(const PosixDate& date, int64_t year)
{
    switch (date.kind) {
    case PosixDate::Kind::JulianNoLeap: {
        auto [month, day] = monthAndDayOfCommonYear(date.day);
        return daysFromCivil(year, month, day);
    }
    case PosixDate::Kind::ZeroBased:
        return daysFromCivil(year, 1, 1) + std::min(date.day, isLeap(year) ? 365 : 364);
    case PosixDate::Kind::MonthWeekDay:
        break;
    }
    int64_t first = daysFromCivil(year, date.month, 1);
    // 1970-01-01 was a Thursday (4).
    int firstWeekday = int(((first % 7) + 7 + 4) % 7);
    int day = 1 + (date.weekday - firstWeekday + 7) % 7 + 7 * (date.week - 1);
    while (day > monthLength(year, date.month))
        day -= 7;
    return first + day - 1;
}

int floorDiv(int32_t a, int32_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// ICU's days of the week count from Sunday as 1.
int icuWeekday(int weekday, int shift)
{
    return ((weekday + shift) % 7 + 7) % 7 + 1;
}

std::optional<IcuYearlyDate> icuDate(const PosixDate& date)
{
    // ICU takes a time of day from 0 to 24 hours: a time beyond moves the day instead.
    int shift = 0;
    int32_t time = date.time;
    if (time < 0 || time > kDay) {
        shift = floorDiv(time, kDay);
        time -= shift * kDay;
    }
    if (date.kind == PosixDate::Kind::ZeroBased)
        return std::nullopt;
    if (date.kind == PosixDate::Kind::JulianNoLeap) {
        auto [month, day] = monthAndDayOfCommonYear(date.day);
        day += shift;
        if (day < 1 || day > monthLength(kCommonYear, month))
            return std::nullopt;
        return IcuYearlyDate{month - 1, day, 0, time};
    }
    int month = date.month;
    if (shift == 0)
        return IcuYearlyDate{month - 1, date.week == 5 ? -1 : date.week, icuWeekday(date.weekday, 0), time};
    int shortest = monthLength(kCommonYear, month);
    if (date.week < 5) {
        // The first such weekday on or after a day, as long as it can't leave the month.
        int onOrAfter = 1 + 7 * (date.week - 1) + shift;
        if (onOrAfter < 1 || onOrAfter + 6 > shortest)
            return std::nullopt;
        return IcuYearlyDate{month - 1, onOrAfter, -icuWeekday(date.weekday, shift), time};
    }
    // The last such weekday on or before a day; February's last day moves, so it can't be said.
    if (shift > 0 || month == 2)
        return std::nullopt;
    return IcuYearlyDate{month - 1, -(shortest + shift), -icuWeekday(date.weekday, shift), time};
}

}  // namespace

int64_t yearOf(int64_t secondsSince1970)
{
    int64_t days = secondsSince1970 / kDay - (secondsSince1970 % kDay < 0);
    int64_t year = 1970 + days / 366;
    while (daysFromCivil(year + 1, 1, 1) <= days)
        ++year;
    while (daysFromCivil(year, 1, 1) > days)
        --year;
    return year;
}

std::optional<PosixZoneRule> PosixZoneRule::parse(std::string_view text)
{
    Cursor cursor(text);
    PosixZoneRule rule;
    if (!cursor.name())
        return std::nullopt;
    // A TZ string counts hours west of UTC.
    auto standard = cursor.duration(24);
    if (!standard)
        return std::nullopt;
    rule.standardOffset = -*standard;
    if (cursor.atEnd())
        return rule;
    if (!cursor.name())
        return std::nullopt;
    rule.hasDst = true;
    rule.dstOffset = rule.standardOffset + 3600;
    if (!cursor.atEnd() && !cursor.take(',')) {
        auto dst = cursor.duration(24);
        if (!dst || !cursor.take(','))
            return std::nullopt;
        rule.dstOffset = -*dst;
    } else if (cursor.atEnd()) {
        // POSIX leaves the dates to the system then; zic never writes such a string.
        return std::nullopt;
    }
    auto start = cursor.date();
    if (!start || !cursor.take(','))
        return std::nullopt;
    auto end = cursor.date();
    if (!end || !cursor.atEnd())
        return std::nullopt;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

PosixZoneRule PosixZoneRule::withPositiveSaving() const
{
    if (!hasDst || dstOffset >= standardOffset)
        return *this;
    // Each date's time is the wall time before the change it marks, which the swap keeps.
    PosixZoneRule swapped = *this;
    swapped.standardOffset = dstOffset;
    swapped.dstOffset = standardOffset;
    swapped.start = end;
    swapped.end = start;
    return swapped;
}

std::vector<TransitionMoment> PosixZoneRule::transitionsIn(int64_t year) const
{
    if (!hasDst)
        return {};
    // A date's time is the wall time before the change: standard time before the start, summer
    // time before the end.
    TransitionMoment toDst{dayOf(start, year) * kDay + start.time - standardOffset, true};
    TransitionMoment toStandard{dayOf(end, year) * kDay + end.time - dstOffset, false};
    std::vector<TransitionMoment> moments{toDst, toStandard};
    std::sort(moments.begin(), moments.end(), [](auto& a, auto& b) { return a.at < b.at; });
    return moments;
}

std::optional<std::array<IcuYearlyDate, 2>> PosixZoneRule::icuDates() const
{
    if (!hasDst)
        return std::nullopt;
    auto icuStart = icuDate(start);
    auto icuEnd = icuDate(end);
    if (!icuStart || !icuEnd)
        return std::nullopt;
    return std::array<IcuYearlyDate, 2>{*icuStart, *icuEnd};
}
