/*
 * Checks that textIntegerValue reads a leading integer after spaces with an optional sign, gives 0
 * when no digits follow, and clamps out-of-range values to INT64_MIN or INT64_MAX.
 */
#include "app/base/TextInteger.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(TextIntegerTest, ReadsTheLeadingInteger)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"10304", 10304}, {"  42abc", 42}, {"-3", -3}, {"+7", 7}, {"", 0},  {"abc", 0},
        {"1.3.4", 1},     {"- 3", 0},      {"99999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(textIntegerValue(text), value) << text;
}

} // namespace
