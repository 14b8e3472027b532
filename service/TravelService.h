#pragma once

// The travel catalogue's app-API paths on a local AppApiServer: the home page and its further article
// pages, the home content hash, the online check, the booking conditions and the product search; the
// product and article pages of the mobile web site, filled from the catalogue by their "id"; and the
// user centre, which shows the traveller whose "app_ticket" it gets (a guest's page without one); and
// the login page, which checks the traveller's password.
//
// A test or the console can change what the service says while it runs: the content hash and the
// version offer (through catalogue()), and any path can be made to answer an error envelope until it
// is restored. The server owns the handlers; they share the catalogue and the failures with this
// object, so either may be destroyed first. Every operation is safe from any thread.

#include "service/AppApiServer.h"
#include "service/TravelCatalogue.h"

#include <functional>
#include <memory>
#include <string>

class TravelService {
public:
    static constexpr const char* homePagePath = "/api/index/index.json";
    static constexpr const char* contentHashPath = "/api/index/get_content_hash.json";
    static constexpr const char* checkOnlinePath = "/api/user/check_online.json";
    static constexpr const char* conditionsPath = "/api/product/get_conditions.json";
    static constexpr const char* searchPath = "/api/product/search.json";

    // Pages of the mobile web site, "?id=<product or article id>".
    static constexpr const char* productPagePath = "/Product/index.html";
    static constexpr const char* articlePagePath = "/Article/index.html";
    // The user centre; a traveller's own version of it, which answers 404 without a known ticket.
    static constexpr const char* userCentrePagePath = "/Ucenter/index.html";
    static constexpr const char* travellerCentrePagePath = "/Ucenter/member.html";
    // The login page, whose form the service checks (TravellerAccounts): a wrong mobile number or
    // password shows its error, a right pair hands the traveller's record to the app.
    static constexpr const char* loginPagePath = "/User/login.html";

    // A parameter that the path can't read ("page" "abc").
    static constexpr int badParameterCode = 1003;

    // Registers the five paths and the pages on `server`, replacing any handlers they had.
    explicit TravelService(AppApiServer& server);
    TravelService(const TravelService&) = delete;
    TravelService& operator=(const TravelService&) = delete;

    TravelCatalogue& catalogue();
    // The catalogue's product of the text `id` ("10101") as the lists write it (its addresses
    // without a host), or nil: a lookup that shares the catalogue, so that it outlives this object.
    using ProductLookup = std::function<Value(const std::string& id)>;
    ProductLookup productLookup() const;

    // Until restorePath, `path` answers {"e": {"code": code, "desc": desc}, "data": null}.
    void failPath(const std::string& path, const std::string& desc,
                  int code = AppApiServer::serverErrorCode);
    void restorePath(const std::string& path);

private:
    struct State;
    std::shared_ptr<State> state_;
};
