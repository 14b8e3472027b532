/*
 * Checks RequestSign_build against a signature rebuilt here. The signature is the SHA-1 hex, via
 * OpenSSL, of M & P & M followed by AppConfig::signKey. P is the parameter text, and M renders the
 * cv_timestamp value digit by digit, last digit first, through AppConfig::signDigitTable. The case
 * list covers where the timestamp sits, malformed and missing values, and empty text; the other
 * tests cover long timestamps and null buffers.
 */
#include "core/net/RequestSign.h"

#include "core/base/AppConfig.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace {

std::string sha1Hex(const std::string& text)
{
    // EVP_MAX_MD_SIZE fits any digest; EVP_Digest sets size to SHA-1's 20 bytes, so out ends as 40
    // lowercase hex characters, high nibble first.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string render(const char* digitsLastFirst)
{
    std::string m;
    // Each digit indexes one character of the table, so callers pass only '0' to '9', already in
    // reversed order.
    for (const char* c = digitsLastFirst; *c; ++c)
        m += AppConfig::signDigitTable[size_t(*c - '0')];
    return m;
}

std::string sign(const std::string& parameters)
{
    char out[kRequestSignSize];
    const char* result = RequestSign_build(parameters.c_str(), out);
    // The function returns the buffer it was given, and the string is built from its text up to
    // the terminating NUL.
    EXPECT_EQ(result, out);
    return out;
}

} // namespace

TEST(RequestSign, SignsTheTextFramedByTheReversedDigitRendering)
{
    struct Case {
        const char* name;
        std::string parameters;
        std::string m;  // the expected rendering of the timestamp
    };
    const Case cases[] = {
        {"timestamp read last digit first, a final 0 gives D[0] first",
         "channel=appstore&cv_timestamp=1465201234560&idfa=&platform=ios", render("0654321025641")},
        {"timestamp at the end of the text", "a=1&cv_timestamp=987", render("789")},
        {"a character that is not a digit counts as 0", "cv_timestamp=1x2&platform=ios", render("201")},
        {"first occurrence wins, even inside a value", "a=cv_timestamp=55&cv_timestamp=1", render("55")},
        {"no timestamp at all", "channel=appstore&platform=ios", ""},
        {"text ending right after the key", "platform=ios&cv_timestamp", ""},
        {"empty value", "cv_timestamp=&idfa=", ""},
        {"\"&\" and \"=\" inside values are signed as they stand", "cv_timestamp=12&q=a&b=c", render("21")},
        {"empty text", "", ""},
    };
    for (const auto& c : cases) {
        // With no timestamp M is empty, so the signed text is & P & then the key; for
        // a=1&cv_timestamp=987, M is render("789") on both sides of P.
        std::string s = c.m + "&" + c.parameters + "&" + c.m + std::string(AppConfig::signKey);
        EXPECT_EQ(sign(c.parameters), sha1Hex(s)) << c.name;
    }
}

TEST(RequestSign, LengthOfTheSignedTextFollowsTheTimestamp)
{
    // S = M & P & M K: for a 13-digit timestamp it is 26 + 94 bytes longer than P. A longer timestamp
    // than the internal rendering buffer still renders every digit.
    std::string longDigits(150, '7');
    std::string parameters = "cv_timestamp=" + longDigits;
    // Each digit renders to one table character, so 150 sevens give 150 copies of entry 7.
    std::string m(150, AppConfig::signDigitTable[7]);
    EXPECT_EQ(sign(parameters), sha1Hex(m + "&" + parameters + "&" + m + std::string(AppConfig::signKey)));
}

TEST(RequestSign, MissingBuffersGiveNull)
{
    char out[kRequestSignSize] = "untouched";
    // A null parameter text returns null before anything is written to out.
    EXPECT_EQ(RequestSign_build(nullptr, out), nullptr);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(RequestSign_build("cv_timestamp=1", nullptr), nullptr);
}
