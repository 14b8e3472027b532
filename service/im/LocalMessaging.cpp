/*
 * Starts the local server with the concierge's account and the travellers' accounts, then logs the
 * concierge in. concierge_ is set only after a successful login, so any failure leaves concierge()
 * null. The destructor drops the concierge before stopping the server.
 */
#include "service/im/LocalMessaging.h"

std::vector<std::pair<std::string, std::string>> LocalMessaging::travellerAccounts()
{
    return {{"corvel_u1001", "im-pass-1001"}};
}

LocalMessaging::LocalMessaging(std::string folder) : server_(std::move(folder)) {}

LocalMessaging::~LocalMessaging()
{
    concierge_.reset();  // before the server it is logged in to
    server_.stop();
}

std::optional<std::string> LocalMessaging::start()
{
    std::vector<ProsodyServer::Account> accounts{{ProsodyServer::kConciergeAccount, kConciergePassword}};
    for (const auto& account : travellerAccounts())
        accounts.push_back(account);
    if (auto error = server_.startWithAccounts(accounts))
        return error;
    auto concierge = std::make_shared<XmppConcierge>(server_);
    // A failed login appends whatItSaid(): prosody's logged errors and the log's path.
    if (auto error = concierge->login(ProsodyServer::kConciergeAccount, kConciergePassword))
        return "the concierge cannot log in: " + error->description + ". " + server_.whatItSaid();
    concierge_ = std::move(concierge);
    return std::nullopt;
}
