/*
 * textIntegerValue turns text into an int64. Text that is wholly a number with a fraction or
 * exponent is read as that number, truncated toward zero and clamped to the int64 range; any other
 * text gives its leading integer after optional spaces and a sign, saturating at the limits, or 0
 * with no digits. The second test checks that a double's text from Value reads back as
 * Value::asInteger reads the number.
 */
#include "core/base/TextInteger.h"

#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(TextIntegerTest, ReadsTheLeadingInteger)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"10304", 10304}, {"  42abc", 42}, {"-3", -3}, {"+7", 7}, {"", 0},  {"abc", 0},
        {"1.3.4", 1},     {"- 3", 0},      {"99999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"-99999999999999999999", INT64_MIN},
        // Wholly a number with a fraction or an exponent: that number, truncated and saturated.
        {"1e+20", INT64_MAX}, {" -1e40", INT64_MIN}, {"2.5E2", 250}, {"-7.9", -7}, {"1e-05", 0},
        {"1e999", INT64_MAX}, {".5", 0},
        // Anything else still reads its leading integer.
        {"1e+20x", 1}, {"1e", 1}, {"1e+", 1}, {"12.5.1", 12}, {"inf", 0}, {"0x1p4", 0}, {"1e+20 ", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(textIntegerValue(text), value) << text;
}

TEST(TextIntegerTest, ANumberReadsTheSameAsItsText)
{
    // Values beyond the int64 range in both directions, fractions and zero are included, so
    // saturation and truncation must agree with asInteger.
    for (double number : {1e20, -1e20, 1e40, 9.3e18, -9.3e18, 123456789012345.0, 2.5, -0.5, 1e-300, 0.0})
        EXPECT_EQ(textIntegerValue(Value(number).description()), Value(number).asInteger()) << number;
}

} // namespace
