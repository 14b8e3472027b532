/*
 * Reads a text's leading integer, clamping at the 64-bit ends.
 */
#include "app/base/TextInteger.h"

#include <cctype>

int64_t textIntegerValue(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Gathered as a negative number, whose range reaches one further than the positive one.
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // Division truncates toward zero, so for "9223372036854775808" the last step compares
        // -922337203685477580 with (INT64_MIN + 8) / 10. These are equal, so value becomes exactly
        // INT64_MIN. A final 9 would clamp instead.
        if (value < (INT64_MIN + digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // Negating INT64_MIN would overflow, so a positive text of that size gives INT64_MAX.
    return value == INT64_MIN ? INT64_MAX : -value;
}
