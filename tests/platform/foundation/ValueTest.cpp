/*
 * Pins down how Value describes itself, compares, converts, changes in place and goes to and from
 * JSON. Each test builds Values directly and checks the text or result against fixed expectations,
 * and no test shares state with another. Description tests cover scalars, property-list style
 * containers with nested indentation and quoting, and app objects. Equality tests check that
 * numbers compare by numeric value across kinds. Access and JSON tests check fallbacks, clamping,
 * error messages that give a byte position, and written output with sorted keys.
 */
#include "platform/foundation/Value.h"

#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An app object with a fixed description, so any container holding it has a predictable text;
// Plain below keeps the default description instead.
struct Model : AppObject {
    std::string description() const override { return "<Model: 1>"; }
};

TEST(ValueDescription, ScalarsUseFoundationText)
{
    struct Case {
        Value value;
        const char* text;
    };
    // Value() and Value::null() print differently, "(null)" against "<null>". Whole doubles drop
    // the fraction (3.0 prints "3") and very large ones switch to exponent form. Outside a
    // container, text prints raw, with no quoting or escaping. Data prints as hex in groups of
    // four bytes, so six bytes give one space. A Date prints in UTC without its fractional
    // seconds, and a NaN date prints as the epoch.
    const Case cases[] = {
        { Value(), "(null)" },
        { Value::null(), "<null>" },
        { Value(true), "1" },
        { Value(false), "0" },
        { Value(-42), "-42" },
        { Value(int64_t(9223372036854775807LL)), "9223372036854775807" },
        { Value(3.0), "3" },
        { Value(0.1), "0.1" },
        { Value(-2.5), "-2.5" },
        { Value(1e21), "1e+21" },
        { Value("a \"b\"\n中文"), "a \"b\"\n中文" },
        { Value(""), "" },
        { Value(Data { { 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f } }), "<0a0b0c0d 0e0f>" },
        { Value(Data {}), "<>" },
        { Value(Date { 1797000000 + 0.75 }), "2026-12-11 14:40:00 +0000" },
        { Value(Date { 951825599 }), "2000-02-29 11:59:59 +0000" },
        { Value(Date { -1 }), "1969-12-31 23:59:59 +0000" },
        { Value(Date { std::nan("") }), "1970-01-01 00:00:00 +0000" },
    };
    // The streamed text names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(c.value.description(), c.text) << c.text;
}

TEST(ValueDescription, ContainersUsePropertyListFormat)
{
    // Even an empty container keeps the newline between its brackets.
    EXPECT_EQ(Value::array({}).description(), "(\n)");
    EXPECT_EQ(Value::dictionary({}).description(), "{\n}");
    EXPECT_EQ(Value::array({ 1, 2 }).description(), "(\n    1,\n    2\n)");
    // Keys come out sorted whatever order they were given in: "key" is printed before "other".
    // Dictionary entries end with a semicolon, while array items are separated by commas.
    EXPECT_EQ(Value::dictionary({ { "other", 2 }, { "key", "value" } }).description(),
              "{\n    key = value;\n    other = 2;\n}");

    // Nested containers carry their own indentation after the parent's, as Foundation prints them.
    Value nested = Value::dictionary({
        { "list", Value::array({ 1, Value::dictionary({ { "a", Value::array({}) } }) }) },
        { "n", Value::null() },
    });
    // A nested container opens on its parent's line, after the parent's indentation plus its own.
    // Null inside a container is quoted, since "<null>" holds characters that are not letters,
    // digits or underscores.
    EXPECT_EQ(nested.description(), "{\n"
                                    "    list =     (\n"
                                    "        1,\n"
                                    "                {\n"
                                    "            a =             (\n"
                                    "            );\n"
                                    "        }\n"
                                    "    );\n"
                                    "    n = \"<null>\";\n"
                                    "}");
}

TEST(ValueDescription, TextInsideContainersIsQuotedWhenNeeded)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // Inside a container, only text made of letters, digits and underscores goes bare. Anything
    // else is quoted, including empty text, "1.0" and a hyphenated word. Quotes and backslashes
    // are escaped and a newline becomes \n. Each non-ASCII character becomes \U plus the four hex
    // digits of a UTF-16 unit, so a character outside the BMP takes two escapes. Invalid UTF-8
    // becomes the replacement character.
    const Case cases[] = {
        { "plain_Word09", "plain_Word09" },
        { "", "\"\"" },
        { "two words", "\"two words\"" },
        { "1.0", "\"1.0\"" },
        { "keep-alive", "\"keep-alive\"" },
        { "say \"hi\"\\", "\"say \\\"hi\\\"\\\\\"" },
        { "a\nb", "\"a\\nb\"" },
        { "中文", "\"\\U4e2d\\U6587\"" },
        { "\xF0\x9F\x98\x80", "\"\\Ud83d\\Ude00\"" },  // outside the BMP: a UTF-16 surrogate pair
        { "\xFF", "\"\\Ufffd\"" },                       // invalid UTF-8
    };
    for (const auto& c : cases) {
        // Each text is checked both as an array item and as a dictionary key, and both follow the
        // same quoting.
        EXPECT_EQ(Value::array({ c.text }).description(), std::string("(\n    ") + c.shown + "\n)") << c.text;
        EXPECT_EQ(Value::dictionary({ { c.text, 1 } }).description(), std::string("{\n    ") + c.shown + " = 1;\n}")
            << c.text;
    }
    // A date's text has spaces and a plus sign, so it is quoted inside a container, while a double
    // and Data keep their bare forms.
    EXPECT_EQ(Value::array({ Value(Date { 0 }), 0.5, Data { { 1 } } }).description(),
              "(\n    \"1970-01-01 00:00:00 +0000\",\n    0.5,\n    <01>\n)");
}

TEST(ValueDescription, AppObjects)
{
    auto model = std::make_shared<Model>();
    // Alone, the object's own description is used as is; inside an array it is quoted like any
    // text with spaces.
    EXPECT_EQ(Value(model).description(), "<Model: 1>");
    EXPECT_EQ(Value::array({ Value(model) }).description(), "(\n    \"<Model: 1>\"\n)");

    struct Plain : AppObject {};
    // Without an override, the description names the type and an address, so only the prefix is
    // checked.
    std::string text = Value(std::make_shared<Plain>()).description();
    EXPECT_NE(text.find("Plain: 0x"), std::string::npos) << text;

    // An empty shared pointer gives a nil Value, not an object Value.
    EXPECT_TRUE(Value(std::shared_ptr<AppObject>()).isNil());
}

TEST(ValueEquality, NumbersCompareNumericallyOtherKindsByContent)
{
    // Booleans, integers and doubles compare as numbers, so true equals 1 and false equals 0.0.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_EQ(Value(false), Value(0.0));
    EXPECT_NE(Value(1), Value(1.5));
    // No double can hold this integer, and the nearest double is the one shown, so a comparison
    // made by first turning the integer into a double would call them equal.
    EXPECT_NE(Value(int64_t(9007199254740993LL)), Value(9007199254740992.0));  // not rounded through double
    EXPECT_NE(Value(0), Value(std::nan("")));
    // Two NaNs count as equal here, unlike IEEE comparison, while NaN still differs from zero.
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    EXPECT_NE(Value(1), Value("1"));
    // nil and null are different kinds and never equal.
    EXPECT_NE(Value(), Value::null());
    EXPECT_EQ(Value(Date { 5 }), Value(Date { 5 }));
    // A Date is not a number for equality, even with the same seconds.
    EXPECT_NE(Value(Date { 5 }), Value(5));
    // Containers compare item by item, or key by key, with the same numeric rule at every depth.
    EXPECT_EQ(Value::array({ 1, "a" }), Value::array({ 1.0, "a" }));
    EXPECT_NE(Value::array({ 1, "a" }), Value::array({ 1 }));
    EXPECT_EQ(Value::dictionary({ { "k", Value::array({ true }) } }), Value::dictionary({ { "k", Value::array({ 1 }) } }));
    EXPECT_NE(Value::dictionary({ { "k", 1 } }), Value::dictionary({ { "j", 1 } }));

    auto a = std::make_shared<Model>();
    // App objects compare by identity: the same pointer is equal, and another instance with the
    // same description is not.
    EXPECT_EQ(Value(a), Value(a));
    EXPECT_NE(Value(a), Value(std::make_shared<Model>()));
}

TEST(ValueAccess, WrongKindsGiveFallbacks)
{
    Value text("x");
    // Each scalar accessor returns the fallback it is given when the kind does not match.
    EXPECT_EQ(text.asInteger(7), 7);
    EXPECT_EQ(text.asDouble(1.5), 1.5);
    EXPECT_TRUE(text.asBool(true));
    // The string, array and dictionary accessors give empty results, and the object cast gives
    // null. Subscripting a non-dictionary, or calling at() past the end, gives nil.
    EXPECT_TRUE(Value(5).asString().empty());
    EXPECT_TRUE(Value(5).asArray().empty());
    EXPECT_TRUE(Value(5).asDictionary().empty());
    EXPECT_EQ(Value(5).asObjectOf<Model>(), nullptr);
    EXPECT_TRUE(Value(5)["k"].isNil());
    EXPECT_TRUE(Value::array({ 1 }).at(1).isNil());

    // A double becomes an integer by truncating toward zero. A value too large clamps to the int64
    // maximum, and NaN gives 0.
    EXPECT_EQ(Value(2.9).asInteger(), 2);
    EXPECT_EQ(Value(-2.9).asInteger(), -2);
    EXPECT_EQ(Value(1e300).asInteger(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Value(std::nan("")).asInteger(), 0);
    // Any nonzero number is true, 0.5 included.
    EXPECT_TRUE(Value(0.5).asBool());
    EXPECT_EQ(Value(true).asDouble(), 1.0);
}

TEST(ValueAccess, MutationHelpers)
{
    // Calling set on a nil Value turns it into a dictionary.
    Value v;
    v.set("a", 1);
    v.set("b", "x");
    EXPECT_TRUE(v.isDictionary());
    EXPECT_EQ(v.count(), 2u);
    EXPECT_TRUE(v.contains("a"));
    v.set("a", Value());  // nil removes
    EXPECT_FALSE(v.contains("a"));
    v.remove("b");
    EXPECT_EQ(v.count(), 0u);

    Value list(5);
    list.append("x");  // a non-array becomes an array
    list.append(2);
    EXPECT_EQ(list, Value::array({ "x", 2 }));
    EXPECT_EQ(list.at(1), Value(2));

    // Copies are independent.
    Value copy = list;
    // Clearing the copy's array leaves the original with its two items.
    copy.mutableArray().clear();
    EXPECT_EQ(list.count(), 2u);
}

TEST(ValueJson, ReadsEveryKind)
{
    // The error starts out non-empty, so the test can see fromJson clear it on success.
    std::string error = "stale";
    Value v = Value::fromJson(R"({"i": 12, "neg": -3, "d": 1.5, "e": 1e2, "big": 18446744073709551615,
                                  "t": true, "n": null, "s": "\u4e2d", "a": [1, [2]], "o": {}})",
                              &error);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(v["i"].isInteger());
    EXPECT_EQ(v["i"].asInteger(), 12);
    EXPECT_EQ(v["neg"].asInteger(), -3);
    EXPECT_TRUE(v["d"].isDouble());
    EXPECT_TRUE(v["e"].isDouble());
    EXPECT_EQ(v["e"].asDouble(), 100.0);
    EXPECT_TRUE(v["big"].isDouble());
    EXPECT_EQ(v["big"].asDouble(), 18446744073709551615.0);
    EXPECT_TRUE(v["t"].isBoolean());
    EXPECT_TRUE(v["n"].isNull());
    EXPECT_EQ(v["s"].asString(), "中");
    EXPECT_EQ(v["a"], Value::array({ 1, Value::array({ 2 }) }));
    EXPECT_TRUE(v["o"].isDictionary());
    // Both ends of the int64 range read back exactly, as integers.
    EXPECT_EQ(Value::fromJson("9223372036854775807").asInteger(), 9223372036854775807LL);
    EXPECT_EQ(Value::fromJson("-9223372036854775808").asInteger(), std::numeric_limits<int64_t>::min());
}

TEST(ValueJson, BadTextGivesNilAndError)
{
    // The cases are: empty, unfinished, a trailing comma, a missing colon, a cut-short literal,
    // text after the value, invalid UTF-8 inside a string, 100000 open brackets, and 600 balanced
    // levels of nesting.
    const std::string cases[] = {
        "", "{", "[1,]", "{\"a\" 1}", "nul", "[1] x", "\"\xFF\"", std::string(100000, '['),
        std::string(600, '[') + std::string(600, ']'),
    };
    for (const auto& text : cases) {
        std::string error;
        Value v = Value::fromJson(text, &error);
        EXPECT_TRUE(v.isNil()) << text.substr(0, 20);
        EXPECT_FALSE(error.empty()) << text.substr(0, 20);
    }
    EXPECT_TRUE(Value::fromJson("{").isNil());  // no error pointer is fine too

    // The error says where the text stops being JSON, in words a person reads, and keeps what it
    // quotes short.
    const std::pair<std::string, std::string> said[] = {
        {"{a", "not JSON at byte 2: \"a\""},
        {"[1] x", "not JSON at byte 5: \"x\""},
        {"{\"aps\":", "not JSON: it ends too early"},
        {"", "not JSON: it ends too early"},
        {"[\"" + std::string(100, 'x') + "\" ,]", "not JSON at byte 106: \"]\""},
        {"[1,\"" + std::string(20, 'y'), "not JSON: it ends too early"},
        {"[1,y" + std::string(20, 'y'), "not JSON at byte 4: \"yyyyyyyyyyyyyyyy...\""},
        {"[1,新文章新文章新文章", "not JSON at byte 4: \"新文章新文...\""},
    };
    // Byte positions count from 1: in "{a" the bad "a" is byte 2, and in the long case the "]" is
    // byte 106. Text that stops inside a value is reported as ending too early, with no position.
    // A quoted part is cut to at most 16 bytes plus "...", and the cut falls on a character
    // boundary. So only five three-byte characters fit (15 bytes), since a sixth would need 18.
    for (const auto& [text, expected] : said) {
        std::string error;
        Value::fromJson(text, &error);
        EXPECT_EQ(error, expected) << text;
    }
    // Deep but reasonable nesting is accepted.
    EXPECT_EQ(Value::fromJson(std::string(200, '[') + std::string(200, ']')).count(), 1u);
}

TEST(ValueJson, WritesEveryKind)
{
    Value v = Value::dictionary({
        { "nil", Value() },
        { "null", Value::null() },
        { "b", true },
        { "i", -7 },
        { "d", 0.5 },
        { "s", "中\"" },
        { "data", Data { { 'M', 'a', 'n', 'y' } } },
        { "date", Date { 12.5 } },
        { "a", Value::array({ 1, "x" }) },
        { "obj", Value(std::make_shared<Model>()) },
    });
    // Keys are written sorted. Nil and null both become JSON null, Data becomes base64, a Date
    // becomes its seconds as a number, and an app object becomes its description string. Non-ASCII
    // text is written raw, and only the quote is escaped.
    EXPECT_EQ(v.toJson(), R"({"a":[1,"x"],"b":true,"d":0.5,"data":"TWFueQ==","date":12.5,"i":-7,)"
                          R"("nil":null,"null":null,"obj":"<Model: 1>","s":"中\""})");
    // Passing true pretty-prints with two-space indentation.
    EXPECT_EQ(Value::array({ 1 }).toJson(true), "[\n  1\n]");
    // Invalid UTF-8 and non-finite numbers still give valid JSON.
    EXPECT_EQ(Value::array({ "a\xFF", std::nan(""), HUGE_VAL }).toJson(), "[\"a\xEF\xBF\xBD\",null,null]");
    // Reading back what toJson wrote gives the same string, embedded quote included.
    EXPECT_EQ(Value::fromJson(v.toJson())["s"].asString(), "中\"");
}

}
