#include "platform/foundation/DateContext.h"

#include "platform/foundation/Clock.h"

#include <unicode/dtptngen.h>
#include <unicode/putil.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Points ICU at the zone rules made at build time from the system's time zone database (see
// tools/zone-data), which are newer than the ones ICU was built with. ICU reads its rules once, at
// the first use of any zone, and the folder may only be set before that: so it is set before main
// (below), ahead of any thread, and every entry point here makes sure of it too. Without the folder
// ICU keeps its own rules.
bool chooseZoneRules()
{
    static const bool chosen = []() -> bool {
        std::error_code error;
        if (!std::filesystem::exists(CORVEL_ZONE_DATA_DIR "/zoneinfo64.res", error))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        u_setTimeZoneFilesDirectory(CORVEL_ZONE_DATA_DIR, &status);
        return U_SUCCESS(status);
    }();
    return chosen;
}

[[maybe_unused]] const bool zoneRulesChosenBeforeMain = chooseZoneRules();

// Patterns come from string tables and callers; a handful covers every screen, and a bound keeps an
// endless supply of distinct patterns from growing the cache.
constexpr size_t kMaxFormatters = 16;
// Far longer than any date pattern; a longer one is refused rather than handed to ICU.
constexpr size_t kMaxPatternLength = 4096;
// About 300,000 years either way: far beyond any date the app shows, far inside ICU's calendars.
constexpr double kSecondsLimit = 1e13;

icu::UnicodeString unicode(const std::string& text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

icu::Locale localeNamed(const std::string& identifier)
{
    icu::Locale locale = icu::Locale::createFromName(identifier.c_str());
    return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

// Whether `letter` stands in `pattern` as a field, outside quoted text.
bool hasPatternLetter(const icu::UnicodeString& pattern, char16_t letter)
{
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        char16_t c = pattern.charAt(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == letter)
            return true;
    }
    return false;
}

}  // namespace

DateContext& DateContext::current()
{
    chooseZoneRules();
    thread_local DateContext context;
    uint64_t generation = Clock::dateSettingsGeneration();
    if (!context.zone_ || context.generation_ != generation)
        context.reset(generation);
    return context;
}

void DateContext::reset(uint64_t generation)
{
    // Read after the generation: a change in between makes the next call reset once more.
    generation_ = generation;
    zone_.reset(icu::TimeZone::createTimeZone(unicode(Clock::timeZone())));
    locale_ = localeNamed(Clock::locale());
    UErrorCode status = U_ZERO_ERROR;
    calendar_ = std::make_unique<icu::GregorianCalendar>(*zone_, locale_, status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        calendar_ = std::make_unique<icu::GregorianCalendar>(*zone_, icu::Locale::getRoot(), status);
    }
    // Weeks begin on Sunday and the one that holds 1 January is the first, in every locale: the
    // chat's week helpers have always counted so.
    calendar_->setFirstDayOfWeek(UCAL_SUNDAY);
    calendar_->setMinimalDaysInFirstWeek(1);
    // A wall time the clocks show twice is its first showing, so that a day whose clocks go back
    // after midnight starts before its moments, not an hour into them. A skipped one is the first
    // time shown after the gap (ICU's default).
    calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    fieldCalendar_.reset(static_cast<icu::GregorianCalendar*>(calendar_->clone()));
    fieldCalendar_->setLenient(false);
    formatters_.clear();
    twelveHour_.reset();
}

bool DateContext::isKnownZone(const std::string& name)
{
    chooseZoneRules();
    // The longest IANA names are about 30 characters.
    if (name.empty() || name.size() > 256)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool systemZone = false;
    icu::TimeZone::getCanonicalID(unicode(name), canonical, systemZone, status);
    return U_SUCCESS(status) && systemZone && canonical != icu::UnicodeString(u"Etc/Unknown");
}

UDate DateContext::udate(Date date)
{
    double seconds = date.secondsSince1970;
    if (std::isnan(seconds))
        seconds = 0;
    return std::clamp(seconds, -kSecondsLimit, kSecondsLimit) * 1000;
}

std::string DateContext::utcDescription(Date date)
{
    chooseZoneRules();
    // The extended year counts through 0 and below, as a calendar without eras does.
    thread_local std::unique_ptr<icu::SimpleDateFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"uuuu-MM-dd HH:mm:ss '+0000'"),
                                                            icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status))
            return std::unique_ptr<icu::SimpleDateFormat>();
        made->adoptTimeZone(icu::TimeZone::getGMT()->clone());
        return made;
    }();
    if (!formatter)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    formatter->format(udate(date), text, nullptr, status);
    std::string result;
    return U_SUCCESS(status) ? text.toUTF8String(result) : result;
}

icu::Calendar& DateContext::calendarAt(Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(udate(date), status);
    return *calendar_;
}

icu::Calendar& DateContext::fieldCalendar()
{
    // A pattern with a zone field sets the zone it reads; the next text starts from UTC again.
    fieldCalendar_->setTimeZone(*icu::TimeZone::getGMT());
    fieldCalendar_->clear();
    return *fieldCalendar_;
}

icu::SimpleDateFormat* DateContext::formatter(const std::string& pattern)
{
    if (pattern.size() > kMaxPatternLength)
        return nullptr;
    auto found = std::find_if(formatters_.begin(), formatters_.end(),
                              [&](const auto& entry) { return entry.first == pattern; });
    if (found != formatters_.end()) {
        formatters_.splice(formatters_.begin(), formatters_, found);
        return formatters_.front().second.get();
    }

    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(unicode(pattern), locale_, status);
    if (U_SUCCESS(status)) {
        made->adoptCalendar(calendar_->clone());
        made->setLenient(false);
    } else {
        made.reset();
    }
    formatters_.emplace_front(pattern, std::move(made));
    if (formatters_.size() > kMaxFormatters)
        formatters_.pop_back();
    return formatters_.front().second.get();
}

bool DateContext::uses12HourClock()
{
    if (twelveHour_)
        return *twelveHour_;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale_, status));
    icu::UnicodeString pattern;
    if (U_SUCCESS(status))
        pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    twelveHour_ = U_SUCCESS(status) && hasPatternLetter(pattern, u'a');
    return *twelveHour_;
}
