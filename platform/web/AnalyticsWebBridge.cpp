/*
 * Claims addresses whose scheme matches kScheme in any letter case and stores each one, in order,
 * in a single static recorder; handledUrls reads them back and reset empties it.
 */
#include "platform/web/AnalyticsWebBridge.h"

#include <cctype>
#include <cstring>

bool AnalyticsWebBridge::handle(const std::string& url, WebContentView*)
{
    size_t length = std::strlen(kScheme);
    // A colon must follow the scheme directly, with the scheme and colon not making up the whole
    // address.
    if (url.size() <= length || url[length] != ':')
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    }
    recorder().record("handle", {Value(url)});
    return true;
}

std::vector<std::string> AnalyticsWebBridge::handledUrls()
{
    std::vector<std::string> urls;
    for (const RecordedCall& call : recorder().calls())
        urls.push_back(call.arguments.empty() ? std::string() : call.arguments[0].asString());
    return urls;
}

void AnalyticsWebBridge::reset()
{
    recorder().clear();
}

CallRecorder& AnalyticsWebBridge::recorder()
{
    static CallRecorder calls;
    return calls;
}
