/*
 * Checks the record getters of the base model. The text getter turns any JSON value under a key
 * into text or gives the default. The container getters give back an array or dictionary only when
 * the key holds that kind, and otherwise an empty one of the requested kind.
 */
#include "core/base/AppBaseModel.h"

#include <gtest/gtest.h>

TEST(AppBaseModelGetters, ValueForKeyGivesTextOrTheDefault)
{
    AppBaseModel model;
    Value record = Value::fromJson(
        R"({"s":"text","i":42,"d":2.5,"b":true,"n":null,"a":[1],"o":{"k":"v"},"empty":""})");
    struct Case {
        const char* key;
        const char* expected;
    };
    // Booleans come out as 1 and null as <null>, and containers come out in an indented,
    // parenthesised or braced form; an empty string is kept, and only a missing key takes the
    // default.
    const Case cases[] = {
        {"s", "text"}, {"i", "42"}, {"d", "2.5"}, {"b", "1"}, {"n", "<null>"},
        {"a", "(\n    1\n)"}, {"o", "{\n    k = v;\n}"}, {"empty", ""}, {"missing", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.getValueForKey(c.key, record, "dflt"), c.expected) << c.key;

    // A record that is an array, an empty Value or null gives the default for any key.
    EXPECT_EQ(model.getValueForKey("s", Value::array({record}), "dflt"), "dflt");
    EXPECT_EQ(model.getValueForKey("s", Value(), "dflt"), "dflt");
    EXPECT_EQ(model.getValueForKey("s", Value::null(), "dflt"), "dflt");
}

TEST(AppBaseModelGetters, ContainersOfTheWrongKindComeBackEmpty)
{
    AppBaseModel model;
    Value record = Value::fromJson(R"({"list":[1,2],"map":{"k":1},"n":null,"s":"[]"})");

    EXPECT_EQ(model.getArrayForKey("list", record), Value::array({1, 2}));
    EXPECT_EQ(model.getDictionaryForKey("map", record), Value::dictionary({{"k", 1}}));

    // A string holding bracket text is not parsed, so it counts as the wrong kind.
    for (const char* key : {"map", "n", "s", "missing"}) {
        Value list = model.getArrayForKey(key, record);
        EXPECT_TRUE(list.isArray() && list.count() == 0) << key;
    }
    for (const char* key : {"list", "n", "s", "missing"}) {
        Value map = model.getDictionaryForKey(key, record);
        EXPECT_TRUE(map.isDictionary() && map.count() == 0) << key;
    }
    EXPECT_TRUE(model.getDictionaryForKey("map", Value::array({record})).isDictionary());
    EXPECT_TRUE(model.getArrayForKey("list", Value()).isArray());
}
