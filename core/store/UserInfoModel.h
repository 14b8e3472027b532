#pragma once

// The logged-in user's record as the web pages hand it over (JSON keys in brackets): userId
// (user_id), userName (login_name), nickName (nickname), phone (mobile), avatarUrl (head_img), ticket,
// token, imAccount (im_account), imPassword (im_password).
//
// ticket and token are absent in a new record and in a copy; a record read from a page always has
// them (an empty text when the page sent none). Every other field starts as an empty text.

#include "core/base/AppBaseModel.h"

#include <optional>
#include <string>

class UserInfoModel : public AppBaseModel {
public:
    UserInfoModel() = default;
    // A page's user record; anything but a dictionary counts as an empty one.
    static std::shared_ptr<UserInfoModel> initWithCustomData(const Value& customData);
    // A copy of another record without its ticket and token.
    static std::shared_ptr<UserInfoModel> initWithUserInfo(const UserInfoModel& other);

    const std::string& userId() const { return userId_; }
    void setUserId(std::string value) { userId_ = std::move(value); }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string value) { userName_ = std::move(value); }
    const std::string& nickName() const { return nickName_; }
    void setNickName(std::string value) { nickName_ = std::move(value); }
    const std::string& phone() const { return phone_; }
    void setPhone(std::string value) { phone_ = std::move(value); }
    const std::string& avatarUrl() const { return avatarUrl_; }
    void setAvatarUrl(std::string value) { avatarUrl_ = std::move(value); }
    const std::optional<std::string>& ticket() const { return ticket_; }
    void setTicket(std::optional<std::string> value) { ticket_ = std::move(value); }
    const std::optional<std::string>& token() const { return token_; }
    void setToken(std::optional<std::string> value) { token_ = std::move(value); }
    const std::string& imAccount() const { return imAccount_; }
    void setImAccount(std::string value) { imAccount_ = std::move(value); }
    const std::string& imPassword() const { return imPassword_; }
    void setImPassword(std::string value) { imPassword_ = std::move(value); }

private:
    std::string userId_;
    std::string userName_;
    std::string nickName_;
    std::string phone_;
    std::string avatarUrl_;
    std::optional<std::string> ticket_;
    std::optional<std::string> token_;
    std::string imAccount_;
    std::string imPassword_;
};
