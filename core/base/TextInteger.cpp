#include "core/base/TextInteger.h"

#include "platform/foundation/Value.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c));
}

size_t skipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// The value of a text that is wholly a decimal number with a fraction or an exponent; nothing for
// any other text (plain integers, trailing characters, "inf", "nan", hexadecimal).
std::optional<double> floatingNumber(std::string_view text)
{
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    size_t digitsEnd = skipDigits(text, i);
    bool mantissaDigits = digitsEnd > i;
    bool floating = false;
    i = digitsEnd;
    if (i < text.size() && text[i] == '.') {
        size_t fractionEnd = skipDigits(text, i + 1);
        mantissaDigits = mantissaDigits || fractionEnd > i + 1;
        floating = true;
        i = fractionEnd;
    }
    if (!mantissaDigits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t exponent = i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') ? i + 2 : i + 1;
        size_t exponentEnd = skipDigits(text, exponent);
        if (exponentEnd == exponent)
            return std::nullopt;
        floating = true;
        i = exponentEnd;
    }
    if (!floating || i != text.size())
        return std::nullopt;
    // strtod reads the checked text whole; out of range it gives an infinity or zero, as wanted.
    return std::strtod(std::string(text).c_str(), nullptr);
}

} // namespace

int64_t textIntegerValue(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    text.remove_prefix(i);
    if (std::optional<double> number = floatingNumber(text))
        return Value(*number).asInteger();
    i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Gathered as a negative number, whose range reaches one further than the positive one.
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        if (value < (INT64_MIN + digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == INT64_MIN ? INT64_MAX : -value;
}
