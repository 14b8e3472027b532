#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Far longer than any date text; a longer one is no date and is not handed to ICU.
constexpr size_t kMaxTextLength = 4096;

bool isPatternLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNumberField(std::string_view run)
{
    return run.size() == 2 && std::strchr("MdHhkKms", run[0]) != nullptr;
}

// Splits a pattern into runs of one repeated letter (fields) and everything else (literals, quoted
// text kept with its quotes).
std::vector<std::string_view> patternRuns(std::string_view pattern)
{
    std::vector<std::string_view> runs;
    size_t i = 0;
    while (i < pattern.size()) {
        size_t end = i + 1;
        if (isPatternLetter(pattern[i])) {
            while (end < pattern.size() && pattern[end] == pattern[i])
                ++end;
        } else if (pattern[i] == '\'') {
            // '' inside quotes is a quote; it reads as two quoted texts back to back.
            while (end < pattern.size() && pattern[end] != '\'')
                ++end;
            end = std::min(end + 1, pattern.size());
        } else {
            while (end < pattern.size() && !isPatternLetter(pattern[end]) && pattern[end] != '\'')
                ++end;
        }
        runs.push_back(pattern.substr(i, end - i));
        i = end;
    }
    return runs;
}

bool isField(const std::vector<std::string_view>& runs, size_t index)
{
    return index < runs.size() && isPatternLetter(runs[index][0]);
}

// ICU's strict parser wants both digits of a two-letter day or minute ("05") where a person writes
// one ("5"): a two-letter number field between literals is parsed as its one-letter form, which
// takes one or two digits. Fields that abut another keep their width, which is what splits them.
std::string parsingPattern(std::string_view pattern)
{
    std::vector<std::string_view> runs = patternRuns(pattern);
    std::string result;
    for (size_t i = 0; i < runs.size(); ++i) {
        bool standsAlone = !(i > 0 && isField(runs, i - 1)) && !isField(runs, i + 1);
        result += isNumberField(runs[i]) && standsAlone ? runs[i].substr(0, 1) : runs[i];
    }
    return result;
}

bool hasZoneField(const std::vector<std::string_view>& runs)
{
    for (std::string_view run : runs) {
        if (std::strchr("zZOvVXx", run[0]) != nullptr)
            return true;
    }
    return false;
}

// The moment at which the platform's zone shows the wall time of `fields`. A time that a change of
// clocks skips (a midnight in Havana) is taken as the first time shown after the change.
std::optional<Date> localMoment(const icu::Calendar& fields, DateContext& context)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t year = fields.get(UCAL_EXTENDED_YEAR, status);
    int32_t month = fields.get(UCAL_MONTH, status);
    int32_t day = fields.get(UCAL_DATE, status);
    int32_t hour = fields.get(UCAL_HOUR_OF_DAY, status);
    int32_t minute = fields.get(UCAL_MINUTE, status);
    int32_t second = fields.get(UCAL_SECOND, status);
    int32_t millisecond = fields.get(UCAL_MILLISECOND, status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::Calendar& local = context.calendarAt(Date { 0 });
    local.clear();
    local.set(UCAL_EXTENDED_YEAR, year);
    local.set(UCAL_MONTH, month);
    local.set(UCAL_DATE, day);
    local.set(UCAL_HOUR_OF_DAY, hour);
    local.set(UCAL_MINUTE, minute);
    local.set(UCAL_SECOND, second);
    local.set(UCAL_MILLISECOND, millisecond);
    UDate millis = local.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date { millis / 1000 };
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    return text.toUTF8String(result);
}

// 80 years before the clock's present moment.
UDate twoDigitYearStart(DateContext& context)
{
    icu::Calendar& calendar = context.calendarAt(Date { Clock::now() });
    UErrorCode status = U_ZERO_ERROR;
    calendar.add(UCAL_YEAR, -80, status);
    UDate start = calendar.getTime(status);
    return U_SUCCESS(status) ? start : 0;
}

}  // namespace

std::string DateFormatter::stringFromDate(Date date) const
{
    icu::SimpleDateFormat* formatter = DateContext::current().formatter(pattern_);
    if (!formatter)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    formatter->format(DateContext::udate(date), text, nullptr, status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const
{
    if (text.size() > kMaxTextLength)
        return std::nullopt;
    DateContext& context = DateContext::current();
    UDate centuryStart = twoDigitYearStart(context);
    icu::SimpleDateFormat* formatter = context.formatter(parsingPattern(pattern_));
    if (!formatter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    formatter->set2DigitYearStart(centuryStart, status);

    // The fields are read and checked on a strict calendar in UTC, where every wall time exists; the
    // zone's own gaps are dealt with after.
    icu::Calendar& fields = context.fieldCalendar();
    icu::UnicodeString unicodeText = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::ParsePosition position(0);
    formatter->parse(unicodeText, fields, position);
    if (U_FAILURE(status) || position.getErrorIndex() >= 0 || position.getIndex() != unicodeText.length())
        return std::nullopt;
    if (hasZoneField(patternRuns(pattern_))) {
        UDate millis = fields.getTime(status);
        return U_SUCCESS(status) ? std::optional<Date>(Date { millis / 1000 }) : std::nullopt;
    }
    return localMoment(fields, context);
}

bool DateFormatter::localeUses12HourClock()
{
    return DateContext::current().uses12HourClock();
}
