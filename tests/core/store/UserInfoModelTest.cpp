/*
 * Checks how UserInfoModel is built from a page record and copied: a record fills every text
 * field, a copy keeps the person's fields but leaves ticket and token unset, and any value that is
 * not a record gives empty texts.
 */
#include "core/store/UserInfoModel.h"

#include <gtest/gtest.h>

TEST(UserInfoModel, PageRecordFillsEveryField)
{
    auto user = UserInfoModel::initWithCustomData(Value::fromJson(
        R"({"user_id":1024,"login_name":"li","nickname":"小李","mobile":"138","head_img":"http://i/a.png",
            "ticket":"t","token":"k","im_account":"im1","im_password":"pw"})"));
    // The numeric user_id 1024 reads back as the text "1024".
    EXPECT_EQ(user->userId(), "1024");
    EXPECT_EQ(user->userName(), "li");
    EXPECT_EQ(user->nickName(), "小李");
    EXPECT_EQ(user->phone(), "138");
    EXPECT_EQ(user->avatarUrl(), "http://i/a.png");
    EXPECT_EQ(user->ticket(), "t");
    EXPECT_EQ(user->token(), "k");
    EXPECT_EQ(user->imAccount(), "im1");
    EXPECT_EQ(user->imPassword(), "pw");

    auto copy = UserInfoModel::initWithUserInfo(*user);
    EXPECT_EQ(copy->userId(), "1024");
    EXPECT_EQ(copy->nickName(), "小李");
    EXPECT_EQ(copy->imPassword(), "pw");
    EXPECT_FALSE(copy->ticket());
    EXPECT_FALSE(copy->token());
}

TEST(UserInfoModel, AnythingButARecordGivesEmptyTexts)
{
    // An array, a null value, a plain string and an empty dictionary each count as no usable
    // record.
    for (const Value& data : {Value::array({"user_id", 1}), Value(), Value("x"), Value(Value::Dictionary{})}) {
        auto user = UserInfoModel::initWithCustomData(data);
        for (const std::string* field : {&user->userId(), &user->userName(), &user->nickName(), &user->phone(),
                                         &user->avatarUrl(), &user->imAccount(), &user->imPassword()})
            EXPECT_EQ(*field, "");
        // Here ticket and token hold empty texts, while a default-built model below leaves them
        // unset.
        EXPECT_EQ(user->ticket(), "") << "a page record always sets the ticket";
        EXPECT_EQ(user->token(), "");
    }
    UserInfoModel fresh;
    EXPECT_EQ(fresh.userId(), "");
    EXPECT_FALSE(fresh.ticket());
    EXPECT_FALSE(fresh.token());
}
