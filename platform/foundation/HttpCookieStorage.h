#pragma once

// HttpCookieStorage is the shared cookie store, Foundation's NSHTTPCookieStorage: the HTTP client puts
// the cookies of every reply here and sends the matching ones with every request, so that web pages,
// their script bridge and app requests share one login. Cookies are kept in memory, one per name,
// domain and path, until they expire on the platform Clock or are deleted (log-out deletes them all).
//
// Safe to use from any thread: transfers store and read cookies on the HTTP worker thread.

#include "platform/foundation/HttpCookie.h"

#include <cstdint>
#include <mutex>
#include <vector>

class HttpCookieStorage {
public:
    // The store that the HTTP client and the web views use.
    static HttpCookieStorage& shared();

    HttpCookieStorage() = default;
    HttpCookieStorage(const HttpCookieStorage&) = delete;
    HttpCookieStorage& operator=(const HttpCookieStorage&) = delete;

    // Every cookie that has not expired, in the order they were first stored.
    std::vector<HttpCookie> cookies() const;
    // The cookies a request to `url` carries: longer paths first, then the older first.
    std::vector<HttpCookie> cookiesForURL(const Url& url) const;

    // The most cookies kept for one domain, and in all; a new cookie beyond either makes the oldest
    // go.
    static constexpr size_t kMaximumPerDomain = 180;
    static constexpr size_t kMaximumCookies = 3000;

    // Stores the cookie in place of the one with the same name, domain and path (which keeps its
    // place in the order). A cookie that has already expired only deletes that one.
    void setCookie(const HttpCookie& cookie);
    // The same for a cookie that a page's script sets (document.cookie): scripts neither make nor
    // replace nor delete an HttpOnly cookie, which is the server's alone.
    void setCookieFromScript(const HttpCookie& cookie);
    // Deletes the stored cookie with the same name, domain and path, if any.
    void deleteCookie(const HttpCookie& cookie);
    void deleteAllCookies();

private:
    void store(const HttpCookie& cookie, bool fromScript);

    struct Entry {
        HttpCookie cookie;
        uint64_t order;  // when the cookie was first stored
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t nextOrder_ = 0;
};
