/*
 * Keeps the fixed sample travellers, each a password and the user record the login page hands to
 * the app, in a table built once on first use (a function-local static, whose initialisation C++
 * makes thread-safe). The three lookups each scan that table in order: by mobile and password, by
 * ticket, or all of it.
 */
#include "service/TravellerAccounts.h"

namespace {

struct Traveller {
    std::string password;
    Value record;
};

const std::vector<Traveller>& travellers()
{
    static const std::vector<Traveller> all = {
        {TravellerAccounts::samplePassword,
         Value::dictionary({{"user_id", "1001"}, {"login_name", "traveller1001"}, {"nickname", "小柯"},
                            {"mobile", "13800000001"}, {"head_img", ""}, {"ticket", "tk-1001"}, {"token", "tok-1001"},
                            {"im_account", "corvel_u1001"}, {"im_password", "im-pass-1001"}})},
        {TravellerAccounts::samplePassword,
         Value::dictionary({{"user_id", "1002"}, {"login_name", "traveller1002"}, {"nickname", "小维"},
                            {"mobile", "13800000002"}, {"head_img", ""}, {"ticket", "tk-1002"}, {"token", "tok-1002"},
                            {"im_account", ""}, {"im_password", ""}})},
    };
    return all;
}

} // namespace

std::optional<Value> TravellerAccounts::logIn(const std::string& mobile, const std::string& password)
{
    // The first record whose mobile matches decides: the right number with a wrong password gives
    // nothing without looking further, and an empty mobile never matches.
    for (const Traveller& traveller : travellers()) {
        if (traveller.record["mobile"].asString() == mobile && !mobile.empty())
            return traveller.password == password ? std::optional(traveller.record) : std::nullopt;
    }
    return std::nullopt;
}

std::vector<Value> TravellerAccounts::records()
{
    std::vector<Value> all;
    // Copies of the records, in table order.
    for (const Traveller& traveller : travellers())
        all.push_back(traveller.record);
    return all;
}

std::optional<Value> TravellerAccounts::byTicket(const std::string& ticket)
{
    // An empty ticket never matches, so a request without a ticket finds nobody.
    for (const Traveller& traveller : travellers()) {
        if (!ticket.empty() && traveller.record["ticket"].asString() == ticket)
            return traveller.record;
    }
    return std::nullopt;
}
