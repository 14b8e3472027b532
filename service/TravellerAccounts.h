#pragma once

// The travellers the local travel service knows: the sample accounts its login page checks, each with
// a mobile number, a password ("secret" for every sample traveller), the login ticket the app then
// signs its requests and pages with, and the user record the login page hands to the app. Traveller
// 13800000002's messaging account is not opened yet: its record carries none.
//
// Plain data made once; every operation is safe from any thread.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

class TravellerAccounts {
public:
    static constexpr const char* samplePassword = "secret";

    // The user record for a mobile number and its password (the keys the app's setUserInfo reads:
    // "user_id", "login_name", "nickname", "mobile", "head_img", "ticket", "token", "im_account",
    // "im_password"); nothing when either is wrong.
    static std::optional<Value> logIn(const std::string& mobile, const std::string& password);
    // Every traveller's user record.
    static std::vector<Value> records();
    // The user record of the traveller whose login ticket this is; nothing for an unknown ticket.
    static std::optional<Value> byTicket(const std::string& ticket);
};
