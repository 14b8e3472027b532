#pragma once

// HttpCookie is one cookie, Foundation's NSHTTPCookie: a plain value made from a Set-Cookie header
// of a reply (or by hand) and matched against the URLs of later requests.
//
// The domain follows Foundation's convention: ".example.com" is sent to example.com and every host
// under it (the reply named a Domain), "example.com" only to that host.

#include "platform/foundation/Url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // lower-case
    std::string path = "/";
    std::optional<double> expiresDate;  // seconds since 1970 on the platform Clock; none: a session cookie
    bool secure = false;  // sent over https only
    bool httpOnly = false;

    // The cookie that a Set-Cookie header received from `url` describes, or nothing when the header
    // is malformed or names a domain that `url`'s host does not belong to or that is a public suffix
    // ("com", "co.uk"; a Domain naming the host itself makes a cookie for that host alone). A cookie whose expiry has
    // passed is still returned: storing it deletes the cookie it replaces.
    static std::optional<HttpCookie> fromSetCookie(std::string_view header, const Url& url);

    // The "Cookie" request header for these cookies: "a=1; b=2", in the given order.
    static std::string requestHeader(const std::vector<HttpCookie>& cookies);

    bool isSessionOnly() const { return !expiresDate; }
    bool isExpired(double now) const { return expiresDate && *expiresDate <= now; }
    // Whether a request to `url` carries this cookie (domain, path and secure rules; not expiry).
    bool matches(const Url& url) const;
    // Cookies with the same name, domain and path are the same cookie: a new one replaces the old.
    bool sameIdentity(const HttpCookie& other) const;

    bool operator==(const HttpCookie&) const = default;
};
