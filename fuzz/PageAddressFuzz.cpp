// The page screen signs every address of the service's own hosts that lacks "platform" in its query,
// whatever the address and whatever ticket a page handed over: the signed address must pass the rule
// (so that a rewrite never leads to another) and carry the ticket back unchanged. The input is the
// ticket, a line feed, and the address.

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/Url.h"
#include "web/WebViewController.h"

#include "ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();
    static const bool configured = [] {
        AppConfig::setWebDomains({"corvel.com", "127.0.0.1:8080"});
        return true;
    }();
    (void)configured;

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string ticket = input.substr(0, newline);
    std::string address = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    // The ticket as the store gives it back (text it cannot keep as it is comes back changed).
    StorageCenter& store = StorageCenter::sharedInstance();
    if (!store.setUserObject(Value(ticket), "appTicket"))
        return 0;
    ticket = store.getObjectForKey("appTicket").description();

    (void)CommonFunction::formatUrl(address, "", Value());
    (void)CommonFunction::isOwnSite(address);
    if (!WebViewController::checkUrlValiable(address)) {
        std::string signedAddress = CommonFunction::formatUrl(address, "", Value());
        if (!WebViewController::checkUrlValiable(signedAddress))
            std::abort();
        std::optional<Url> url = Url::parse(signedAddress);
        if (!url || !url->query())
            std::abort();
        // The pairs the rewrite added, decoded as the server decodes them, hold the ticket as signed.
        Value pairs = CommonFunction::analyzeUrlString(*url->query());
        bool found = false;
        for (const auto& [key, value] : pairs.asDictionary())
            found = found || (key == "app_ticket" && Url::percentDecode(value.asString()) == ticket);
        if (!found)
            std::abort();
    }
    return 0;
}
