#include "web/CorvelJsProtocol.h"

#include <gtest/gtest.h>

// Whole numbers as script writes them, also where a double no longer fits a 64-bit integer.
TEST(CorvelJsProtocolTest, WholeNumbersReadAsScriptWritesThem)
{
    const std::pair<double, const char*> cases[] = {
        {-0.0, "0"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740993.0, "9007199254740992"},  // the nearest double
        {1e20, "100000000000000000000"},
        {-9.3e18, "-9300000000000000000"},
        {18446744073709551616.0, "18446744073709552000"},
        {123456789012345678901.0, "123456789012345680000"},
        {1e21, "1e+21"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(CorvelJsProtocol::textArgument({Value(number)}, 0), text) << text;
}
