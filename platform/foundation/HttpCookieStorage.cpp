/*
 * Keeps cookies in one vector of entries, each stamped from nextOrder_ and all guarded by mutex_.
 * Both setters go through store, which drops expired entries, keeps script writes off HttpOnly
 * cookies, replaces a cookie with the same identity in place, and otherwise evicts the oldest
 * entries before appending. Readers skip expired cookies themselves, because the vector is purged
 * only when something is stored.
 */
#include "platform/foundation/HttpCookieStorage.h"

#include "platform/foundation/Clock.h"

#include <algorithm>

HttpCookieStorage& HttpCookieStorage::shared()
{
    static HttpCookieStorage storage;
    return storage;
}

std::vector<HttpCookie> HttpCookieStorage::cookies() const
{
    double now = Clock::now();
    std::lock_guard lock(mutex_);
    std::vector<HttpCookie> result;
    for (const Entry& entry : entries_) {
        if (!entry.cookie.isExpired(now))
            result.push_back(entry.cookie);
    }
    return result;
}

std::vector<HttpCookie> HttpCookieStorage::cookiesForURL(const Url& url) const
{
    double now = Clock::now();
    std::vector<const Entry*> matching;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (!entry.cookie.isExpired(now) && entry.cookie.matches(url))
            matching.push_back(&entry);
    }
    // Longer paths come first, and equal lengths fall back to the first-stored stamp, so a cookie
    // replaced in place keeps its rank. For example, "/a/b" comes before "/" whichever was stored
    // first.
    std::stable_sort(matching.begin(), matching.end(), [](const Entry* a, const Entry* b) {
        if (a->cookie.path.size() != b->cookie.path.size())
            return a->cookie.path.size() > b->cookie.path.size();
        return a->order < b->order;
    });
    std::vector<HttpCookie> result;
    for (const Entry* entry : matching)
        result.push_back(entry->cookie);
    return result;
}

void HttpCookieStorage::setCookie(const HttpCookie& cookie)
{
    store(cookie, false);
}

void HttpCookieStorage::setCookieFromScript(const HttpCookie& cookie)
{
    // An HttpOnly cookie offered by script is dropped here; store also refuses to let script
    // overwrite or delete an existing HttpOnly cookie.
    if (!cookie.httpOnly)
        store(cookie, true);
}

void HttpCookieStorage::store(const HttpCookie& cookie, bool fromScript)
{
    if (cookie.name.empty() || cookie.domain.empty())
        return;
    double now = Clock::now();
    std::lock_guard lock(mutex_);
    // Expired entries go first, so they neither count toward the limits below nor match as the
    // same cookie.
    std::erase_if(entries_, [now](const Entry& entry) { return entry.cookie.isExpired(now); });
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&cookie](const Entry& entry) { return entry.cookie.sameIdentity(cookie); });
    if (fromScript && same != entries_.end() && same->cookie.httpOnly)
        return;
    if (cookie.isExpired(now)) {
        if (same != entries_.end())
            entries_.erase(same);
        return;
    }
    if (same != entries_.end()) {
        // Assigning the cookie keeps the entry's order stamp and its position in the vector.
        same->cookie = cookie;
        return;
    }
    // Pages and servers could otherwise grow the store without end: as browsers do, the oldest
    // cookie of the domain, or of the whole store, makes room.
    auto ofDomain = [&cookie](const Entry& entry) { return entry.cookie.domain == cookie.domain; };
    // Entries stay in first-stored order, so the first entry of the domain is its oldest. When a
    // domain already holds 180, that one goes before the total is checked.
    if (std::count_if(entries_.begin(), entries_.end(), ofDomain) >= long(kMaximumPerDomain))
        entries_.erase(std::find_if(entries_.begin(), entries_.end(), ofDomain));
    if (entries_.size() >= kMaximumCookies)
        entries_.erase(entries_.begin());
    // nextOrder_ only grows, so stamps stay unique even after deletions.
    entries_.push_back({cookie, nextOrder_++});
}

void HttpCookieStorage::deleteCookie(const HttpCookie& cookie)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&cookie](const Entry& entry) { return entry.cookie.sameIdentity(cookie); });
}

void HttpCookieStorage::deleteAllCookies()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}
