/*
 * Builds UserInfoModel records in two ways: from a page's dictionary, reading each field through
 * getValueForKey with an empty-text default, or by copying another record's fields.
 */
#include "core/store/UserInfoModel.h"

std::shared_ptr<UserInfoModel> UserInfoModel::initWithCustomData(const Value& customData)
{
    auto user = std::make_shared<UserInfoModel>();
    // Anything but a dictionary becomes an empty one, so every lookup below gets its "" default
    // instead of reading from a non-dictionary.
    const Value record = customData.isDictionary() ? customData : Value(Value::Dictionary{});
    user->userId_ = user->getValueForKey("user_id", record, "");
    user->userName_ = user->getValueForKey("login_name", record, "");
    user->nickName_ = user->getValueForKey("nickname", record, "");
    user->phone_ = user->getValueForKey("mobile", record, "");
    user->avatarUrl_ = user->getValueForKey("head_img", record, "");
    user->ticket_ = user->getValueForKey("ticket", record, "");
    user->token_ = user->getValueForKey("token", record, "");
    user->imAccount_ = user->getValueForKey("im_account", record, "");
    user->imPassword_ = user->getValueForKey("im_password", record, "");
    return user;
}

std::shared_ptr<UserInfoModel> UserInfoModel::initWithUserInfo(const UserInfoModel& other)
{
    // ticket_ and token_ are not copied, so the copy keeps them as empty optionals.
    auto user = std::make_shared<UserInfoModel>();
    user->userId_ = other.userId_;
    user->userName_ = other.userName_;
    user->nickName_ = other.nickName_;
    user->phone_ = other.phone_;
    user->avatarUrl_ = other.avatarUrl_;
    user->imAccount_ = other.imAccount_;
    user->imPassword_ = other.imPassword_;
    return user;
}
