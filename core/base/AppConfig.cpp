/*
 * Each run-time setting lives in a function-local static made on first use, so the compiled-in
 * default is in place before any setter runs; setters replace the whole value and resetHosts
 * writes every default back.
 */
#include "core/base/AppConfig.h"

namespace {

constexpr const char* kDefaultAppApiHost = "127.0.0.1:8080";
constexpr const char* kDefaultMobileWebHost = "http://127.0.0.1:8080";
constexpr const char* kDefaultCustomerServiceImageHost = "http://127.0.0.1:8080";

std::string& appApiHostStorage()
{
    static std::string host = kDefaultAppApiHost;
    return host;
}

std::string& mobileWebHostStorage()
{
    static std::string url = kDefaultMobileWebHost;
    return url;
}

std::string& customerServiceImageHostStorage()
{
    static std::string url = kDefaultCustomerServiceImageHost;
    return url;
}

std::vector<std::string>& webDomainsStorage()
{
    // Must stay equal to the list resetHosts writes back.
    static std::vector<std::string> domains = {"corvel.com", "corvel.cn"};
    return domains;
}

} // namespace

const std::string& AppConfig::appApiHost()
{
    return appApiHostStorage();
}

void AppConfig::setAppApiHost(std::string host)
{
    appApiHostStorage() = std::move(host);
}

std::string AppConfig::appApiBase()
{
    return "http://" + appApiHost();
}

const std::string& AppConfig::mobileWebHost()
{
    return mobileWebHostStorage();
}

void AppConfig::setMobileWebHost(std::string url)
{
    mobileWebHostStorage() = std::move(url);
}

const std::vector<std::string>& AppConfig::webDomains()
{
    return webDomainsStorage();
}

void AppConfig::setWebDomains(std::vector<std::string> domains)
{
    webDomainsStorage() = std::move(domains);
}

const std::string& AppConfig::customerServiceImageHost()
{
    return customerServiceImageHostStorage();
}

void AppConfig::setCustomerServiceImageHost(std::string url)
{
    customerServiceImageHostStorage() = std::move(url);
}

void AppConfig::resetHosts()
{
    appApiHostStorage() = kDefaultAppApiHost;
    mobileWebHostStorage() = kDefaultMobileWebHost;
    customerServiceImageHostStorage() = kDefaultCustomerServiceImageHost;
    // Repeats the list in webDomainsStorage, since the static's initial value cannot be run again.
    webDomainsStorage() = {"corvel.com", "corvel.cn"};
}
