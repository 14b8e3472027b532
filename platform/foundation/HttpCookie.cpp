/*
 * Turns Set-Cookie headers into HttpCookie values and tests stored cookies against later request
 * URLs. fromSetCookie splits the name=value pair from the attributes, reads Expires with the
 * tolerant cookie date reader and Max-Age with its own integer reader, then settles the domain
 * against the URL's host and the public suffix list and fills in a default path. matches applies
 * the domain, secure and path rules that decide whether a request carries the cookie, and
 * requestHeader joins the chosen cookies into one Cookie header.
 */
#include "platform/foundation/HttpCookie.h"
#include "platform/foundation/AsciiText.h"
#include "platform/foundation/CivilDays.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/PublicSuffixList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace {

// Only spaces and tabs are stripped; other whitespace stays part of the text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A colon anywhere counts as IPv6; otherwise a host of only digits and dots counts as IPv4, so
// "1.2.3" counts too.
bool isIpAddress(std::string_view host)
{
    if (host.find(':') != std::string_view::npos)
        return true;
    return std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; });
}

// Reads 1 to `maxDigits` digits (at least `minDigits`) from the front of `text`; the digits must not
// be followed by a further digit.
std::optional<int> leadingNumber(std::string_view& text, size_t minDigits, size_t maxDigits)
{
    // The whole run of digits is counted first, so "123" with at most 2 digits fails instead of
    // reading "12"; on failure `text` is left as it was.
    size_t count = 0;
    while (count < text.size() && isDigit(text[count]))
        ++count;
    if (count < minDigits || count > maxDigits)
        return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(count);
    return value;
}

struct TimeOfDay {
    int hour, minute, second;
};

// Text after the seconds is not checked ("10:18:14abc" passes), and ranges are checked later by
// parseCookieDate.
std::optional<TimeOfDay> parseTimeOfDay(std::string_view token)
{
    auto hour = leadingNumber(token, 1, 2);
    if (!hour || !token.starts_with(':'))
        return std::nullopt;
    token.remove_prefix(1);
    auto minute = leadingNumber(token, 1, 2);
    if (!minute || !token.starts_with(':'))
        return std::nullopt;
    token.remove_prefix(1);
    auto second = leadingNumber(token, 1, 2);
    if (!second)
        return std::nullopt;
    return TimeOfDay{*hour, *minute, *second};
}

std::optional<int> parseMonth(std::string_view token)
{
    static const std::array<const char*, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3)
        return std::nullopt;
    // Only the first three letters count, in any case: "Sept", "SEP" and "September" all give 9.
    std::string prefix = asciiLowered(token.substr(0, 3));
    for (size_t i = 0; i < names.size(); ++i) {
        if (prefix == names[i])
            return int(i) + 1;
    }
    return std::nullopt;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 is a leap year, 1900 is not. `month` is always 1 to 12 here, as
    // parseMonth gives it.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool isDateDelimiter(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // Digits, ':', letters and bytes above '~' are token characters; everything listed here
    // separates tokens.
    return byte == 0x09 || (byte >= 0x20 && byte <= 0x2F) || (byte >= 0x3B && byte <= 0x40) ||
           (byte >= 0x5B && byte <= 0x60) || (byte >= 0x7B && byte <= 0x7E);
}

// The tolerant date reading of cookies (RFC 6265 section 5.1.1): the tokens for the time, the day,
// the month and the year are recognised in any order, whatever the date format.
std::optional<double> parseCookieDate(std::string_view text)
{
    std::optional<TimeOfDay> time;
    std::optional<int> day, month, year;
    while (!text.empty()) {
        while (!text.empty() && isDateDelimiter(text.front()))
            text.remove_prefix(1);
        size_t end = 0;
        while (end < text.size() && !isDateDelimiter(text[end]))
            ++end;
        std::string_view token = text.substr(0, end);
        text.remove_prefix(end);
        if (token.empty())
            continue;
        // Each token is tried as time, then day (1-2 digits), then month, then year (2-4 digits),
        // and each slot takes only its first match. For "Wed, 09 Jun 2021 10:18:14 GMT": "Wed"
        // fills nothing, "09" is the day, "Jun" the month, "2021" is too long for a day and so
        // becomes the year, and "10:18:14" is the time.
        std::string_view rest = token;
        if (!time && (time = parseTimeOfDay(token)))
            continue;
        if (!day && (day = leadingNumber(rest = token, 1, 2)))
            continue;
        if (!month && (month = parseMonth(token)))
            continue;
        if (!year)
            year = leadingNumber(rest = token, 2, 4);
    }
    if (!time || !day || !month || !year)
        return std::nullopt;
    // Years 70 to 99 become 1970 to 1999, and 0 to 69 become 2000 to 2069. A three-digit year
    // stays as written and then fails the 1601 floor.
    int fullYear = *year;
    if (fullYear >= 70 && fullYear <= 99)
        fullYear += 1900;
    else if (fullYear <= 69)
        fullYear += 2000;
    if (fullYear < 1601 || *day < 1 || *day > daysInMonth(fullYear, *month) || time->hour > 23 ||
        time->minute > 59 || time->second > 59)
        return std::nullopt;
    // A zone token such as "GMT" is never read, so the fields go into the sum as written; `days`
    // is 64-bit, so the product cannot overflow.
    int64_t days = daysFromCivil(fullYear, *month, *day);
    return double(days * 86400 + time->hour * 3600 + time->minute * 60 + time->second);
}

std::optional<int64_t> parseMaxAge(std::string_view text)
{
    // A leading '-' is allowed and '+' is not. Anything past 12 digits is clamped to 999999999999,
    // which is about 31,700 years.
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    if (text.size() > 12)  // beyond any useful lifetime; keep the arithmetic far from overflow
        text = "999999999999";
    int64_t value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// The directory of the request path: where a cookie without a Path applies.
std::string defaultPath(const std::string& requestPath)
{
    // "/a/b/c" gives "/a/b", "/a" gives "/", and an empty or relative path gives "/".
    if (!requestPath.starts_with('/'))
        return "/";
    size_t lastSlash = requestPath.rfind('/');
    return lastSlash == 0 ? "/" : requestPath.substr(0, lastSlash);
}

// "/docs" matches "/docs" and "/docs/x" but not "/docsx"; "/docs/" matches "/docs/x". An empty
// request path counts as "/".
bool pathMatches(const std::string& cookiePath, std::string_view requestPath)
{
    if (requestPath.empty())
        requestPath = "/";
    if (!requestPath.starts_with(cookiePath))
        return false;
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

}  // namespace

std::optional<HttpCookie> HttpCookie::fromSetCookie(std::string_view header, const Url& url)
{
    // A host that begins with a dot is no host name, and its host-only cookie would read as one for
    // every name under it.
    if (url.host().empty() || url.host().front() == '.')
        return std::nullopt;
    // With no ';' the whole header is the pair, and the attributes are empty.
    size_t semicolon = header.find(';');
    std::string_view pair = header.substr(0, semicolon);
    std::string_view attributes = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    HttpCookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    if (cookie.name.empty())
        return std::nullopt;

    std::optional<double> expires;
    std::optional<int64_t> maxAge;
    std::optional<std::string> domain;
    std::optional<std::string> path;
    // Unknown attributes are skipped. A repeated one overwrites the earlier value only when the
    // new one parses, so a bad second Expires keeps the first.
    while (!attributes.empty()) {
        size_t end = attributes.find(';');
        std::string_view attribute = attributes.substr(0, end);
        attributes = end == std::string_view::npos ? std::string_view() : attributes.substr(end + 1);
        size_t split = attribute.find('=');
        std::string key = asciiLowered(trimmed(attribute.substr(0, split)));
        std::string_view value = split == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(split + 1));
        if (key == "expires") {
            if (auto date = parseCookieDate(value))
                expires = date;
        } else if (key == "max-age") {
            if (auto seconds = parseMaxAge(value))
                maxAge = seconds;
        } else if (key == "domain") {
            // "Domain=." ends up empty and is ignored, which leaves the cookie host-only.
            if (value.starts_with('.'))
                value.remove_prefix(1);
            if (!value.empty())
                domain = asciiLowered(value);
        } else if (key == "path") {
            // A Path that does not start with '/' is ignored and the default path is used.
            if (value.starts_with('/'))
                path = std::string(value);
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        }
    }

    // Max-Age wins over Expires; a lifetime of zero or less means "delete it now".
    if (maxAge)
        cookie.expiresDate = *maxAge <= 0 ? 0.0 : Clock::now() + double(*maxAge);
    else
        cookie.expiresDate = expires;

    const std::string& host = url.host();
    // For an IP host, a Domain is accepted only if it equals the host, and the cookie is
    // host-only.
    if (!domain || isIpAddress(host)) {
        if (domain && *domain != host)
            return std::nullopt;
        cookie.domain = host;
    } else {
        // Host "a.example.com" with domain "example.com" passes because the byte before the suffix
        // is '.'. The index is in range, because the host is longer than the domain whenever this
        // test runs.
        if (host != *domain && !(host.ends_with(*domain) && host[host.size() - domain->size() - 1] == '.'))
            return std::nullopt;
        if (!PublicSuffixList::isPublicSuffix(*domain)) {
            // The leading dot is what lets matches send the cookie to hosts under the domain.
            cookie.domain = "." + *domain;
        } else if (*domain == host) {
            cookie.domain = host;  // a host that is a public suffix ("github.io") sets cookies for itself alone
        } else {
            return std::nullopt;  // "com" would reach every other site under it
        }
    }
    cookie.path = path ? *path : defaultPath(url.path());
    return cookie;
}

// Names and values go in unescaped, and an empty list gives an empty header.
std::string HttpCookie::requestHeader(const std::vector<HttpCookie>& cookies)
{
    std::string header;
    for (const HttpCookie& cookie : cookies) {
        if (!header.empty())
            header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

bool HttpCookie::matches(const Url& url) const
{
    const std::string& host = url.host();
    if (host.empty() || domain.empty())
        return false;
    if (secure && url.scheme() != "https")
        return false;
    if (domain.starts_with('.')) {
        // `domain` still has its dot, so "a.example.com" ends with ".example.com". The bare
        // "example.com" is matched through `bare`, and an IP host never matches as a host under
        // the domain.
        std::string_view bare = std::string_view(domain).substr(1);
        bool underDomain = host.size() > domain.size() && host.ends_with(domain) && !isIpAddress(host);
        if (host != bare && !underDomain)
            return false;
    } else if (host != domain) {
        return false;
    }
    return pathMatches(path, url.path());
}

bool HttpCookie::sameIdentity(const HttpCookie& other) const
{
    // Value, expiry and flags play no part, so a cookie with a new value replaces the old one.
    return name == other.name && domain == other.domain && path == other.path;
}
