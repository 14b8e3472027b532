#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/CivilTime.h"
#include "platform/foundation/Clock.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---- Locale texts ------------------------------------------------------------------------------

bool isChineseLocale()
{
    return Clock::locale().rfind("zh", 0) == 0;
}

const char* const chineseWeekdaysLong[] = { "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六" };
const char* const chineseWeekdaysShort[] = { "周日", "周一", "周二", "周三", "周四", "周五", "周六" };
const char* const chineseWeekdaysNarrow[] = { "日", "一", "二", "三", "四", "五", "六" };
const char* const englishWeekdaysLong[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
const char* const englishWeekdaysShort[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const englishWeekdaysNarrow[] = { "S", "M", "T", "W", "T", "F", "S" };

const char* const chineseMonthsLong[] = { "一月", "二月", "三月", "四月", "五月", "六月",
                                          "七月", "八月", "九月", "十月", "十一月", "十二月" };
const char* const chineseMonthsShort[] = { "1月", "2月", "3月", "4月", "5月", "6月",
                                           "7月", "8月", "9月", "10月", "11月", "12月" };
const char* const englishMonthsLong[] = { "January", "February", "March", "April", "May", "June", "July",
                                          "August", "September", "October", "November", "December" };
const char* const englishMonthsShort[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Names for a weekday field of `count` letters: index 0 is Sunday.
const char* const* weekdayNames(int count, bool chinese)
{
    if (count == 4)
        return chinese ? chineseWeekdaysLong : englishWeekdaysLong;
    if (count >= 5)
        return chinese ? chineseWeekdaysNarrow : englishWeekdaysNarrow;
    return chinese ? chineseWeekdaysShort : englishWeekdaysShort;
}

// Names for a month field of three or more letters: index 0 is January.
const char* const* monthNames(int count, bool chinese)
{
    if (count == 4)
        return chinese ? chineseMonthsLong : englishMonthsLong;
    return chinese ? chineseMonthsShort : englishMonthsShort;
}

const char* dayPeriod(bool afternoon, bool chinese)
{
    if (chinese)
        return afternoon ? "下午" : "上午";
    return afternoon ? "PM" : "AM";
}

// ---- Time zone ---------------------------------------------------------------------------------

CivilTime localTime(double secondsSince1970)
{
    return CivilTime::fromSeconds(secondsSince1970 + Clock::utcOffsetAt(secondsSince1970));
}

// The moment whose local time is `localSeconds`. The second guess of the offset settles it except
// within an hour of a daylight-saving change, where a skipped or repeated local time takes one of
// the offsets around the change.
double momentOfLocalTime(int64_t localSeconds)
{
    double local = double(localSeconds);
    int offset = Clock::utcOffsetAt(local);
    offset = Clock::utcOffsetAt(local - offset);
    return local - offset;
}

// ---- Patterns ----------------------------------------------------------------------------------

struct Token {
    char letter = 0;  // 0 for literal text
    int count = 0;
    std::string literal;
};

bool isPatternLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isKnownField(char c)
{
    return std::strchr("yMdHhkKmsaE", c) != nullptr;
}

void appendLiteral(std::vector<Token>& tokens, std::string_view text)
{
    if (tokens.empty() || tokens.back().letter != 0)
        tokens.push_back({});
    tokens.back().literal += text;
}

std::vector<Token> tokenize(std::string_view pattern)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                appendLiteral(tokens, "'");
                i += 2;
                continue;
            }
            // Quoted text runs to the next lone quote; '' inside it is a quote.
            std::string text;
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == '\'' && i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    text += '\'';
                    i += 2;
                } else if (pattern[i] == '\'') {
                    ++i;
                    break;
                } else {
                    text += pattern[i++];
                }
            }
            appendLiteral(tokens, text);
            continue;
        }
        if (isPatternLetter(c) && isKnownField(c)) {
            size_t end = i;
            while (end < pattern.size() && pattern[end] == c)
                ++end;
            tokens.push_back({ c, int(end - i), {} });
            i = end;
            continue;
        }
        appendLiteral(tokens, pattern.substr(i, 1));
        ++i;
    }
    return tokens;
}

bool isNumericField(const Token& token)
{
    if (token.letter == 'M')
        return token.count <= 2;
    return token.letter != 0 && token.letter != 'a' && token.letter != 'E';
}

// ---- Formatting --------------------------------------------------------------------------------

std::string padded(int64_t value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (int(digits.size()) < width)
        digits.insert(0, size_t(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string formatField(const Token& token, const CivilTime& t, bool chinese)
{
    int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (token.letter) {
    case 'y':
        return token.count == 2 ? padded((t.year % 100 + 100) % 100, 2) : padded(t.year, token.count);
    case 'M':
        return token.count <= 2 ? padded(t.month, token.count) : monthNames(token.count, chinese)[t.month - 1];
    case 'd': return padded(t.day, token.count);
    case 'H': return padded(t.hour, token.count);
    case 'h': return padded(hour12, token.count);
    case 'k': return padded(t.hour == 0 ? 24 : t.hour, token.count);
    case 'K': return padded(t.hour % 12, token.count);
    case 'm': return padded(t.minute, token.count);
    case 's': return padded(t.second, token.count);
    case 'a': return dayPeriod(t.hour >= 12, chinese);
    case 'E': return weekdayNames(token.count, chinese)[t.weekday - 1];
    default: return token.literal;
    }
}

// ---- Parsing -----------------------------------------------------------------------------------

struct ParsedFields {
    std::optional<int64_t> year;
    bool twoDigitYear = false;
    int month = 1;
    int day = 1;
    std::optional<int> hour24;      // from H or k
    std::optional<int> hour12;      // from h or K, 0...11
    std::optional<bool> afternoon;  // from a
    int minute = 0;
    int second = 0;
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool parse(const std::vector<Token>& tokens, ParsedFields& fields)
    {
        bool chinese = isChineseLocale();
        for (size_t i = 0; i < tokens.size(); ++i) {
            bool nextIsNumber = i + 1 < tokens.size() && isNumericField(tokens[i + 1]);
            if (!field(tokens[i], nextIsNumber, chinese, fields))
                return false;
        }
        return pos_ == text_.size();
    }

private:
    bool field(const Token& token, bool nextIsNumber, bool chinese, ParsedFields& f)
    {
        if (token.letter == 0)
            return literal(token.literal);
        if (token.letter == 'a')
            return period(chinese, f);
        if (token.letter == 'E')
            return oneOf(weekdayNames(token.count, chinese), 7).has_value();
        if (token.letter == 'M' && token.count > 2) {
            auto index = oneOf(monthNames(token.count, chinese), 12);
            f.month = index.value_or(0) + 1;
            return index.has_value();
        }
        // Numbers run up to the field's width, or exactly that width when the next field is a
        // number too ("yyyyMMdd").
        int width = token.letter == 'y' ? (token.count == 2 ? 4 : std::max(token.count, 9)) : 2;
        int fixedWidth = token.letter != 'y' ? std::max(token.count, 2)
                                             : token.count == 2 ? 2 : std::max(token.count, 4);
        int exact = nextIsNumber ? fixedWidth : 0;
        int digits = 0;
        auto value = number(exact ? exact : width, digits);
        if (!value || (exact && digits != exact))
            return false;
        return store(token, *value, digits, f);
    }

    static bool inRange(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

    static bool store(const Token& token, int64_t v, int digits, ParsedFields& f)
    {
        switch (token.letter) {
        case 'y':
            f.year = v;
            f.twoDigitYear = token.count == 2 && digits == 2;
            return true;
        case 'M': f.month = int(v); return inRange(v, 1, 12);
        case 'd': f.day = int(v); return inRange(v, 1, 31);
        case 'H': f.hour24 = int(v); return inRange(v, 0, 23);
        case 'k': f.hour24 = int(v % 24); return inRange(v, 1, 24);
        case 'h': f.hour12 = int(v % 12); return inRange(v, 1, 12);
        case 'K': f.hour12 = int(v); return inRange(v, 0, 11);
        case 'm': f.minute = int(v); return inRange(v, 0, 59);
        case 's': f.second = int(v); return inRange(v, 0, 59);
        default: return false;
        }
    }

    bool literal(const std::string& expected)
    {
        if (text_.substr(pos_, expected.size()) != expected)
            return false;
        pos_ += expected.size();
        return true;
    }

    // At most nine digits are read, whatever the pattern asks, so the value always fits.
    std::optional<int64_t> number(int maxDigits, int& digits)
    {
        int64_t value = 0;
        digits = 0;
        while (digits < std::min(maxDigits, 9) && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }

    static bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z')
                x = char(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = char(y - 'A' + 'a');
            if (x != y)
                return false;
        }
        return true;
    }

    // The index of the longest name that the text continues with.
    std::optional<int> oneOf(const char* const* names, int count)
    {
        std::optional<int> best;
        size_t bestLength = 0;
        for (int i = 0; i < count; ++i) {
            size_t length = std::strlen(names[i]);
            if (length > bestLength && sameIgnoringAsciiCase(text_.substr(pos_, length), names[i])) {
                best = i;
                bestLength = length;
            }
        }
        pos_ += bestLength;
        return best;
    }

    bool period(bool chinese, ParsedFields& f)
    {
        const char* const names[] = { dayPeriod(false, chinese), dayPeriod(true, chinese) };
        auto index = oneOf(names, 2);
        if (index)
            f.afternoon = *index == 1;
        return index.has_value();
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// A two-digit year lies within the 80 years before and the 20 years after the present year.
int64_t fullYear(int64_t twoDigits)
{
    int64_t base = localTime(Clock::now()).year - 80;
    int64_t year = base - (base % 100 + 100) % 100 + twoDigits;
    return year < base ? year + 100 : year;
}

std::optional<Date> dateFromFields(const ParsedFields& f)
{
    CivilTime t;
    t.year = f.year ? (f.twoDigitYear ? fullYear(*f.year) : *f.year) : 1970;
    t.month = f.month;
    t.day = f.day;
    if (t.day > CivilTime::daysInMonth(t.year, t.month))
        return std::nullopt;
    if (f.hour24)
        t.hour = *f.hour24;
    else if (f.hour12)
        t.hour = *f.hour12 + (f.afternoon.value_or(false) ? 12 : 0);
    else if (f.afternoon)
        t.hour = *f.afternoon ? 12 : 0;
    t.minute = f.minute;
    t.second = f.second;
    return Date { momentOfLocalTime(t.toSeconds()) };
}

std::string regionOf(const std::string& locale)
{
    size_t end = locale.find_first_of(".@");
    std::string id = locale.substr(0, end);
    size_t cut = id.find_last_of("_-");
    if (cut != std::string::npos && id.size() - cut == 3)
        return id.substr(cut + 1);
    if (id.rfind("zh", 0) == 0)
        return "CN";
    if (id.rfind("en", 0) == 0)
        return "US";
    return "";
}

}

std::string DateFormatter::stringFromDate(Date date) const
{
    CivilTime t = localTime(date.secondsSince1970);
    bool chinese = isChineseLocale();
    std::string text;
    for (const Token& token : tokenize(pattern_))
        text += formatField(token, t, chinese);
    return text;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const
{
    ParsedFields fields;
    if (!Parser(text).parse(tokenize(pattern_), fields))
        return std::nullopt;
    return dateFromFields(fields);
}

Date DateFormatter::startOfDay(Date date)
{
    CivilTime t = localTime(date.secondsSince1970);
    t.hour = t.minute = t.second = 0;
    return Date { momentOfLocalTime(t.toSeconds()) };
}

bool DateFormatter::isSameDay(Date a, Date b)
{
    return daysBetween(a, b) == 0;
}

int64_t DateFormatter::daysBetween(Date from, Date to)
{
    CivilTime a = localTime(from.secondsSince1970);
    CivilTime b = localTime(to.secondsSince1970);
    return CivilTime::daysFromCivil(b.year, b.month, b.day) - CivilTime::daysFromCivil(a.year, a.month, a.day);
}

bool DateFormatter::localeUses12HourClock()
{
    // The regions whose preferred hour cycle is 12 hours with a day period; everywhere else the
    // 24-hour clock is the default.
    static const std::array<const char*, 16> twelveHourRegions = {
        "US", "CA", "AU", "NZ", "IN", "PH", "PK", "BD", "EG", "SA", "CN", "TW", "HK", "MO", "KR", "MY",
    };
    std::string region = regionOf(Clock::locale());
    for (const char* r : twelveHourRegions) {
        if (region == r)
            return true;
    }
    return false;
}
