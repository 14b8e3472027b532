// The text of a chat time row, as the chat screen asks for it while it builds rows: one message of
// this morning, one of yesterday evening and one of last week, with the clock standing in
// Asia/Shanghai. Run on a 24-hour locale (en_GB) and on a 12-hour one (en_US), whose patterns come
// from the string table. The reference, in the same run: the same three texts from an ICU formatter
// and calendar made for each row, as a formatter made anew per call would cost.

#include "chat/screen/NSDateCategory.h"
#include "platform/foundation/Clock.h"

#include <benchmark/benchmark.h>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

namespace {

// 2026-12-12 09:00 in Shanghai.
constexpr double kNow = 1797037200;
const Date kRows[] = { Date { kNow - 1800 }, Date { kNow - 13 * 3600 }, Date { kNow - 7 * 86400 } };

void formatRows(benchmark::State& state, const char* locale)
{
    Clock::setManual(kNow);
    Clock::setTimeZone("Asia/Shanghai");
    Clock::setLocale(locale);
    for (auto _ : state) {
        for (Date row : kRows)
            benchmark::DoNotOptimize(NSDateCategory::formattedTime(row));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kRows));
    Clock::setSystem();
}

void BM_ChatTimeRow24Hour(benchmark::State& state)
{
    formatRows(state, "en_GB");
}
BENCHMARK(BM_ChatTimeRow24Hour);

void BM_ChatTimeRow12Hour(benchmark::State& state)
{
    formatRows(state, "en_US");
}
BENCHMARK(BM_ChatTimeRow12Hour);

void BM_ReferenceFormatterMadePerRow(benchmark::State& state)
{
    const char* const patterns[] = { "HH:mm", "'昨天' HH:mm", "yyyy-MM-dd HH:mm" };
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(kRows); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            icu::Locale locale("en_GB");
            icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(patterns[i]), locale, status);
            formatter.adoptCalendar(
                new icu::GregorianCalendar(icu::TimeZone::createTimeZone("Asia/Shanghai"), locale, status));
            icu::UnicodeString text;
            formatter.format(kRows[i].secondsSince1970 * 1000, text);
            std::string row;
            benchmark::DoNotOptimize(text.toUTF8String(row));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kRows));
}
BENCHMARK(BM_ReferenceFormatterMadePerRow);

}  // namespace
