#pragma once

// Remembers one cookie text per host in the app scope of the key-value store, so the cookies survive
// a restart and a log-out. All hosts live together in one dictionary under "cookiekey".
//
// One instance per process, created on first use (thread-safe); used on the main thread only, as the
// store it writes through.

#include "core/base/AppBaseModel.h"

#include <string>

class CookieManager : public AppBaseModel {
public:
    static CookieManager& sharedInstance();

    // Stores `cookie` for `host`, replacing the host's earlier cookie; the result is the store's.
    bool setCookie(const std::string& cookie, const std::string& host);
    // The stored cookie of `host`; "" when there is none or what is stored is not a text.
    std::string getCookieForHost(const std::string& host) const;

private:
    CookieManager() = default;
    // The stored dictionary; anything else stored under the key counts as empty.
    static Value storedCookies();
};
