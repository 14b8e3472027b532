/*
 * Reads and writes XEP-0082 DateTimes by hand. parse() reads the fixed-width fields with digits()
 * and expect(), checks the calendar ranges, takes an optional fraction and the required offset,
 * and then counts days with daysFromCivil to reach UTC milliseconds. format() goes the other way
 * through gmtime_r and strftime, dropping the milliseconds.
 */
#include "platform/im/XmppDateTime.h"

#include "platform/foundation/CivilDays.h"

#include <ctime>
#include <utility>

namespace {

// Reads the fixed-width decimal number at `text[at]`, moving past it.
std::optional<int> digits(std::string_view text, size_t& at, size_t width)
{
    // On failure `at` is left where it was; it moves only after all of the digits are read.
    if (at + width > text.size())
        return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < width; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += width;
    return value;
}

bool expect(std::string_view text, size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The milliseconds of ".123456", cut after the third digit; at least one digit.
std::optional<int> fraction(std::string_view text, size_t& at)
{
    size_t first = at;
    int ms = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Digits after the third are consumed but ignored: ".123456" gives 123.
        if (at - first < 3)
            ms = ms * 10 + (text[at] - '0');
    }
    if (at == first)
        return std::nullopt;
    // Short fractions are scaled up: ".5" is read as 5 and becomes 500.
    for (size_t read = at - first; read < 3; ++read)
        ms *= 10;
    return ms;
}

// "Z", or "+hh:mm" / "-hh:mm": the minutes to take away to reach UTC.
std::optional<int> offsetMinutes(std::string_view text, size_t& at)
{
    if (expect(text, at, 'Z'))
        return 0;
    if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
        return std::nullopt;
    int sign = text[at] == '-' ? -1 : 1;
    ++at;
    auto hours = digits(text, at, 2);
    if (!hours || !expect(text, at, ':'))
        return std::nullopt;
    auto minutes = digits(text, at, 2);
    if (!minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // For example, "+08:00" gives 480, which parse() subtracts, so 08:00+08:00 becomes 00:00Z.
    return sign * (*hours * 60 + *minutes);
}

}  // namespace

std::optional<int64_t> XmppDateTime::parse(std::string_view text)
{
    // CCYY-MM-DDThh:mm:ss: each number's width and the character after it.
    static constexpr std::pair<size_t, char> kFields[] = {{4, '-'}, {2, '-'}, {2, 'T'}, {2, ':'}, {2, ':'}, {2, 0}};
    int values[6] = {};
    size_t at = 0;
    for (size_t i = 0; i < 6; ++i) {
        auto value = digits(text, at, kFields[i].first);
        if (!value || (kFields[i].second && !expect(text, at, kFields[i].second)))
            return std::nullopt;
        values[i] = *value;
    }
    auto [year, month, day, hour, minute, second] = values;
    // Second 60 (a leap second) is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // No fraction means 0 ms, but a '.' followed by no digit fails.
    std::optional<int> ms = 0;
    if (expect(text, at, '.'))
        ms = fraction(text, at);
    if (!ms)
        return std::nullopt;
    auto offset = offsetMinutes(text, at);
    // Anything after the offset makes the whole text invalid.
    if (!offset || at != text.size())
        return std::nullopt;
    int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // For example, 1970-01-01T00:00:01.5+00:01 gives (1 - 60) * 1000 + 500 = -58,500.
    return (seconds - int64_t(*offset) * 60) * 1000 + *ms;
}

std::string XmppDateTime::format(int64_t ms)
{
    // Milliseconds are dropped: 1,500 is formatted as ...00:00:01Z.
    std::time_t seconds = std::time_t(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}
