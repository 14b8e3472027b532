/*
 * Answers the UTC offset of a time zone at any moment from a TZif file's bytes, with no use of the
 * C library's zone state. ZoneInfo::parse reads the header and then the transition list and
 * per-type offsets, taking the 64-bit block and footer for version 2 and later, and keeps the
 * footer's POSIX rule. utcOffsetAt binary-searches the transitions and hands moments at or after
 * the last one to Rule::offsetAt. That function finds each year's daylight start and end through
 * the calendar helpers and RuleReader. load checks the zone name before reading the file under the
 * zoneinfo folder.
 */
#include "platform/foundation/ZoneInfo.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";
// Real TZif files are a few kilobytes; anything far larger is not one.
constexpr std::streamsize kMaxZoneFileSize = 1 << 20;

// ---- Calendar arithmetic (proleptic Gregorian, days since 1970-01-01) ----

int64_t daysFromCivil(int64_t year, int month, int day)
{
    // Counts years from March so that February 29 falls at the end of a year. Example: 1970-01-01
    // gives year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and
    // 4*146097+135080-719468 = 0.
    year -= month <= 2;
    // Rounds the era toward negative infinity so that years before 0 land in the right 400-year
    // era of 146097 days.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Subtracting 719468, the days from 0000-03-01 to 1970-01-01, makes the epoch day 0.
    return era * 146097 + dayOfEra - 719468;
}

// Inverse of daysFromCivil, but it returns only the year.
int64_t yearFromDays(int64_t days)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // Years of an era start in March, so January and February belong to the next civil year.
    return yearOfEra + era * 400 + (month <= 2);
}

bool isLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int64_t year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects month 1..12; anything else reads outside the table.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

int64_t floorDiv(int64_t a, int64_t b)
{
    // Rounds toward negative infinity, unlike '/'. Example: floorDiv(-1, 86400) is -1, so one
    // second before 1970 falls on 1969-12-31 and not on 1970-01-01.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// ---- POSIX TZ text ----

class RuleReader {
public:
    // Cursor over a POSIX TZ string. Each method consumes text only on success; on failure pos_
    // may be left mid-token, and callers then give up.
    explicit RuleReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }
    bool peekDigit() const { return pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])); }

    // A zone abbreviation: three or more letters, or anything between < and >.
    bool name()
    {
        if (take('<')) {
            const size_t close = text_.find('>', pos_);
            if (close == std::string_view::npos)
                return false;
            pos_ = close + 1;
            return true;
        }
        const size_t begin = pos_;
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        // Letters are consumed even when there are fewer than three, so a failed name leaves the
        // cursor moved.
        return pos_ - begin >= 3;
    }

    // A decimal number up to `max`, or -1.
    int number(int max)
    {
        // Returns -1 as soon as the running value exceeds max, so "13" with max 12 fails and too
        // many digits cannot overflow.
        if (!peekDigit())
            return -1;
        int value = 0;
        while (peekDigit()) {
            value = value * 10 + (text_[pos_++] - '0');
            if (value > max)
                return -1;
        }
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds; hours up to 167 as TZif footers allow.
    std::optional<int32_t> duration()
    {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        // Example: "-8" gives hours 8 and sign -1, so -28800.
        const int hours = number(167);
        if (hours < 0)
            return std::nullopt;
        int32_t seconds = hours * 3600;
        if (take(':')) {
            const int minutes = number(59);
            if (minutes < 0)
                return std::nullopt;
            seconds += minutes * 60;
            if (take(':')) {
                const int secs = number(59);
                if (secs < 0)
                    return std::nullopt;
                seconds += secs;
            }
        }
        return sign * seconds;
    }

    std::optional<ZoneInfo::Rule::Change> change()
    {
        ZoneInfo::Rule::Change result;
        if (take('M')) {
            result.kind = 'M';
            result.month = number(12);
            // A missing '.' gives -1, which the check below rejects, so the M form needs all three
            // parts.
            result.week = take('.') ? number(5) : -1;
            result.weekday = take('.') ? number(6) : -1;
            if (result.month < 1 || result.week < 1 || result.weekday < 0)
                return std::nullopt;
        } else {
            // No letter means the zero-based 'N' form, so it accepts day 0, while 'J' needs at
            // least 1.
            result.kind = take('J') ? 'J' : 'N';
            result.day = number(365);
            if (result.day < (result.kind == 'J' ? 1 : 0))
                return std::nullopt;
        }
        if (take('/')) {
            const auto time = duration();
            if (!time)
                return std::nullopt;
            // Without "/time" the change keeps its default time of 7200, 02:00 local.
            result.time = *time;
        }
        return result;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Seconds since 1970 of the local wall-clock moment at which `change` happens in `year`.
int64_t localChangeTime(const ZoneInfo::Rule::Change& change, int64_t year)
{
    int64_t day = 0;
    switch (change.kind) {
    case 'J':
        // Jn never counts February 29, so in a leap year days from 60 (March 1) on move by one.
        // J60 in 2024 is Jan 1 + 60 days, March 1.
        day = daysFromCivil(year, 1, 1) + change.day - 1 + (isLeapYear(year) && change.day >= 60);
        break;
    case 'N':
        day = daysFromCivil(year, 1, 1) + change.day;
        break;
    default: {
        const int64_t first = daysFromCivil(year, change.month, 1);
        // Weekday with Sunday as 0; the double modulo keeps days before 1970 non-negative.
        const int firstWeekday = static_cast<int>(((first + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
        // Example: M3.2.0 in 2024. March 1 is a Friday (5), so 1 + (0-5+7)%7 + 7 = 10, March 10.
        int dayOfMonth = 1 + (change.weekday - firstWeekday + 7) % 7 + (change.week - 1) * 7;
        // Week 5 can run past the month; stepping back a week gives the last such weekday.
        if (dayOfMonth > daysInMonth(year, change.month))
            dayOfMonth -= 7;
        day = first + dayOfMonth - 1;
    }
    }
    return day * 86400 + change.time;
}

// ---- TZif bytes ----

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    // True when count more bytes remain; every multi-byte read below relies on the caller checking
    // this first.
    bool has(uint64_t count) const { return count <= bytes_.size() - pos_; }
    size_t position() const { return pos_; }
    void skip(uint64_t count) { pos_ += count; }
    std::string_view rest() const { return bytes_.substr(pos_); }

    uint8_t u8() { return static_cast<uint8_t>(bytes_[pos_++]); }
    uint32_t u32()
    {
        uint32_t value = 0;
        // Big-endian, as TZif stores its integers.
        for (int i = 0; i < 4; ++i)
            value = value << 8 | u8();
        return value;
    }
    int64_t s64()
    {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | u8();
        return static_cast<int64_t>(value);
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

struct TzifCounts {
    uint32_t isUt = 0, isStd = 0, leap = 0, time = 0, type = 0, chars = 0;

    uint64_t dataSize(int timeSize) const
    {
        // Bytes of one data block: transition times, one type index per transition, 6-byte type
        // records, abbreviation chars, leap records (time plus a 4-byte correction), then one byte
        // each for the std/wall and UT/local indicators.
        return uint64_t(time) * timeSize + time + uint64_t(type) * 6 + chars + uint64_t(leap) * (timeSize + 4) +
               isStd + isUt;
    }
};

std::optional<TzifCounts> readHeader(ByteReader& reader, char& version)
{
    // 44 bytes: 4 of magic, 1 of version, 15 reserved, and six 4-byte counts.
    if (!reader.has(44) || reader.rest().substr(0, 4) != "TZif")
        return std::nullopt;
    reader.skip(4);
    version = static_cast<char>(reader.u8());
    reader.skip(15);
    TzifCounts counts;
    counts.isUt = reader.u32();
    counts.isStd = reader.u32();
    counts.leap = reader.u32();
    counts.time = reader.u32();
    counts.type = reader.u32();
    counts.chars = reader.u32();
    // At least one type is required, so typeOffsets_ is never empty; more than 256 could not be
    // reached by the one-byte indexes.
    if (counts.type == 0 || counts.type > 256)
        return std::nullopt;
    return counts;
}

bool isSafeZoneName(const std::string& name)
{
    // Example: "Asia/Shanghai" passes; "/etc/x", "a//b", "../x" and names holding other characters
    // fail.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    size_t componentStart = 0;
    // Running to i == size lets the last component be checked like the others.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string_view component(name.data() + componentStart, i - componentStart);
            if (component.empty() || component == "." || component == "..")
                return false;
            componentStart = i + 1;
            continue;
        }
        const char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+' && c != '.')
            return false;
    }
    return true;
}

std::optional<std::string> readZoneFile(const std::string& path)
{
    struct stat info {};
    // Only regular files within the size cap are read, so a directory or a huge file yields
    // nothing.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxZoneFileSize)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<ZoneInfo::Rule> ZoneInfo::Rule::parse(std::string_view text)
{
    RuleReader reader(text);
    Rule rule;
    if (!reader.name())
        return std::nullopt;
    const auto standard = reader.duration();
    if (!standard)
        return std::nullopt;
    // POSIX counts offsets west of Greenwich as positive.
    rule.standardOffset = -*standard;
    // Just a name and offset, as in "CST-8": no daylight saving.
    if (reader.atEnd())
        return rule;

    if (!reader.name())
        return std::nullopt;
    rule.hasDaylight = true;
    // Daylight defaults to one hour ahead of standard time. Example: "EST5EDT" has standard -18000
    // and daylight -14400.
    rule.daylightOffset = rule.standardOffset + 3600;
    if (reader.peekDigit() || reader.peek('+') || reader.peek('-')) {
        const auto daylight = reader.duration();
        if (!daylight)
            return std::nullopt;
        rule.daylightOffset = -*daylight;
    }
    if (reader.atEnd()) {
        // POSIX leaves the default dates to the implementation; take the United States rule.
        rule.start = {'M', 0, 3, 2, 0, 7200};
        rule.end = {'M', 0, 11, 1, 0, 7200};
        return rule;
    }
    if (!reader.take(','))
        return std::nullopt;
    const auto start = reader.change();
    if (!start || !reader.take(','))
        return std::nullopt;
    const auto end = reader.change();
    if (!end || !reader.atEnd())
        return std::nullopt;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

int32_t ZoneInfo::Rule::offsetAt(int64_t t) const
{
    if (!hasDaylight)
        return standardOffset;
    // The year is taken in local standard time, so a moment just after local New Year belongs to
    // the new year even while UTC is still in the old one.
    const int64_t year = yearFromDays(floorDiv(t + standardOffset, 86400));
    // The start is written in standard local time, the end in daylight local time.
    const int64_t start = localChangeTime(this->start, year) - standardOffset;
    const int64_t end = localChangeTime(this->end, year) - daylightOffset;
    // When the start comes after the end in the year (southern hemisphere), daylight runs outside
    // [end, start) and spans New Year.
    const bool inDaylight = start < end ? (t >= start && t < end) : !(t >= end && t < start);
    return inDaylight ? daylightOffset : standardOffset;
}

std::shared_ptr<const ZoneInfo> ZoneInfo::parse(std::string_view bytes)
{
    ByteReader reader(bytes);
    char version = 0;
    auto counts = readHeader(reader, version);
    if (!counts)
        return nullptr;
    int timeSize = 4;
    // Version 1 files carry '\0' here; '2' and later add the 64-bit block and footer.
    if (version >= '2') {
        // The first block only serves readers of 32-bit times; the 64-bit one and the footer follow.
        if (!reader.has(counts->dataSize(4)))
            return nullptr;
        reader.skip(counts->dataSize(4));
        // The second header holds the counts of the 64-bit block and may differ from the first.
        counts = readHeader(reader, version);
        if (!counts)
            return nullptr;
        timeSize = 8;
    }
    // One size check covers every read of the block below, so the loops need no checks of their
    // own.
    if (!reader.has(counts->dataSize(timeSize)))
        return nullptr;

    std::shared_ptr<ZoneInfo> zone(new ZoneInfo);
    for (uint32_t i = 0; i < counts->time; ++i) {
        // 4-byte times are signed and are sign-extended through int32_t.
        const int64_t moment = timeSize == 8 ? reader.s64() : static_cast<int32_t>(reader.u32());
        // Transitions must rise strictly, as the binary search in utcOffsetAt requires.
        if (!zone->transitions_.empty() && moment <= zone->transitions_.back())
            return nullptr;
        zone->transitions_.push_back(moment);
    }
    for (uint32_t i = 0; i < counts->time; ++i) {
        const uint8_t type = reader.u8();
        // Each index is checked here so utcOffsetAt can index typeOffsets_ without checks.
        if (type >= counts->type)
            return nullptr;
        zone->transitionTypes_.push_back(type);
    }
    for (uint32_t i = 0; i < counts->type; ++i) {
        zone->typeOffsets_.push_back(static_cast<int32_t>(reader.u32()));
        reader.skip(2);  // daylight flag and abbreviation index: not needed for offsets
    }
    // Skips the rest of the block (abbreviation chars, leap records and indicators), none of which
    // offsets need.
    reader.skip(counts->dataSize(timeSize) - (uint64_t(counts->time) * (timeSize + 1) + uint64_t(counts->type) * 6));

    if (timeSize == 8) {
        const std::string_view footer = reader.rest();
        // The footer is the rule between two newlines; an empty one, or a rule that fails to
        // parse, leaves rule_ empty and the last type holds for ever.
        if (footer.size() >= 2 && footer.front() == '\n') {
            const size_t close = footer.find('\n', 1);
            if (close != std::string_view::npos && close > 1)
                zone->rule_ = Rule::parse(footer.substr(1, close - 1));
        }
    }
    return zone;
}

std::shared_ptr<const ZoneInfo> ZoneInfo::load(const std::string& ianaName)
{
    if (!isSafeZoneName(ianaName))
        return nullptr;
    const auto bytes = readZoneFile(kZoneFolder + ianaName);
    auto zone = bytes ? parse(*bytes) : nullptr;
    // UTC still works without tzdata, but only under that exact name.
    if (!zone && ianaName == "UTC")
        return utc();
    return zone;
}

std::shared_ptr<const ZoneInfo> ZoneInfo::utc()
{
    // Built once in a static whose initialisation C++ makes thread-safe; one type of offset 0, no
    // transitions and no rule, so every moment gives 0.
    static const std::shared_ptr<const ZoneInfo> zone = [] {
        std::shared_ptr<ZoneInfo> utc(new ZoneInfo);
        utc->typeOffsets_.push_back(0);
        return utc;
    }();
    return zone;
}

int ZoneInfo::utcOffsetAt(int64_t t) const
{
    if (transitions_.empty())
        return rule_ ? rule_->offsetAt(t) : typeOffsets_.front();
    // Before the first transition the zone keeps its first type.
    if (t < transitions_.front())
        return typeOffsets_.front();
    if (t >= transitions_.back() && rule_)
        return rule_->offsetAt(t);
    // The first transition after t; the one before it, which exists because t is at least the
    // first, is the one in force.
    const auto next = std::upper_bound(transitions_.begin(), transitions_.end(), t);
    return typeOffsets_[transitionTypes_[next - transitions_.begin() - 1]];
}
