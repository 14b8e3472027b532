/*
 * Keeps one cookie text per host in a single dictionary stored under cookiekey. Each write reads
 * the whole dictionary, replaces the host's entry and saves it back in the app scope.
 */
#include "core/base/CookieManager.h"

#include "core/store/StorageCenter.h"

namespace {
const char* const cookieKey = "cookiekey";
}

CookieManager& CookieManager::sharedInstance()
{
    static CookieManager instance;
    return instance;
}

Value CookieManager::storedCookies()
{
    Value stored = StorageCenter::sharedInstance().getObjectForKey(cookieKey);
    // A missing value or one that is not a dictionary starts empty, so the next write replaces it.
    return stored.isDictionary() ? stored : Value::dictionary({});
}

bool CookieManager::setCookie(const std::string& cookie, const std::string& host)
{
    Value cookies = storedCookies();
    cookies.set(host, cookie);
    return StorageCenter::sharedInstance().setObject(cookies, cookieKey, StorageCenter::appType);
}

std::string CookieManager::getCookieForHost(const std::string& host) const
{
    Value cookies = storedCookies();
    const Value& cookie = cookies[host];
    return cookie.isString() ? cookie.asString() : std::string();
}
