// A page in the newer web view posts any body it likes to the handler "cvapi". The input is the JSON
// text of that body, as the page would pass it; handling it on the screen must never crash, and a
// body that is no dictionary must change nothing.

#include "ScratchFolder.h"

#include "core/base/AppConfig.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/WKScriptMessage.h"
#include "web/WkWebViewController.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();
    static auto screen = std::make_shared<WkWebViewController>();
    std::string problem;
    Value body = Value::fromJson(std::string_view(reinterpret_cast<const char*>(data), size), &problem);
    if (!problem.empty())
        body = Value(std::string(reinterpret_cast<const char*>(data), size));

    // From a page of the service, so that the message may reach the operations.
    WKFrameInfo frame{true, URLRequest(AppConfig::mobileWebHost() + "/Ucenter/index.html")};
    Value rulesBefore = screen->backActionDictionary();
    screen->userContentControllerDidReceiveScriptMessage(nullptr, WKScriptMessage("cvapi", body, frame, nullptr));
    if (!body.isDictionary() && screen->backActionDictionary() != rulesBefore)
        std::abort();
    RunLoop::main().runUntilIdle();
    return 0;
}
