// Return URLs come from other apps: whatever they hold, WeChat's and the wallet's readings must not
// crash, a URL WeChat reads is one it answers true for, and a wallet result is always a dictionary
// of texts with a "resultStatus".

#include "platform/sdk/AlipayClient.h"
#include "platform/sdk/ReturnUrl.h"
#include "platform/sdk/WeChatClient.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class CountingHandler : public WeChatHandler {
public:
    void onResponse(const WeChatResponse&) override { ++responses; }
    int responses = 0;
};

// The reading both clients stand on: scheme and host lower-cased, and a whole number read from an
// item is the number its text says.
void checkReading(const std::string& text)
{
    auto url = ReturnUrl::parse(text);
    if (!url)
        return;
    for (const std::string* part : {&url->scheme, &url->host}) {
        for (char c : *part) {
            if (c >= 'A' && c <= 'Z')
                std::abort();
        }
    }
    for (const auto& [name, value] : url->query) {
        if (auto number = url->integerParameter(name); number && std::strtoll(value.c_str(), nullptr, 10) != *number)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        WeChatClient::shared().registerAppId("wx5c1e0d8a93b27f46");
        return true;
    }();
    (void)registered;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The raw text, and the text behind each of the app's own beginnings, so that the readers of the
    // query are reached without the fuzzer having to find the scheme first.
    for (const std::string& url : {text, "wx5c1e0d8a93b27f46://" + text, "corvelpay://safepay/?" + text}) {
        checkReading(url);
        CountingHandler handler;
        bool handled = WeChatClient::shared().handleReturnUrl(url, &handler);
        if (handler.responses != (handled ? 1 : 0))
            std::abort();
        Value result = AlipayClient::resultFromUrl(url);
        if (!result.isNil() && (!result.isDictionary() || !result["resultStatus"].isString()))
            std::abort();
    }
    // The client records every call; keep the record from growing over a long run.
    WeChatClient::shared().reset();
    WeChatClient::shared().registerAppId("wx5c1e0d8a93b27f46");
    return 0;
}
