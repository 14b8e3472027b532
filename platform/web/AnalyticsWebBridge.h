#pragma once

// The analytics service's bridge for web pages. Pages report to it by navigating to addresses of its
// own scheme ("corvelanalytics:..."); the page screen offers it every navigation first, and one that
// it claims is not loaded. It keeps, in order, the addresses it has claimed, for tests and `corvel`.
//
// Safe to call from any thread.

#include "platform/sdk/CallRecorder.h"

#include <string>
#include <vector>

class WebContentView;

class AnalyticsWebBridge {
public:
    static constexpr const char* kScheme = "corvelanalytics";

    // Claims an address of its scheme (any letter case): records it and returns true. Other
    // addresses are not its own: false.
    static bool handle(const std::string& url, WebContentView* webView);

    static std::vector<std::string> handledUrls();
    static void reset();

private:
    static CallRecorder& recorder();
};
