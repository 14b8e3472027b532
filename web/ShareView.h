#pragma once

// The share sheet, used through class operations only. Showing it replaces the sheet's info
// dictionary ("title", "description", "url", "image", "copylink") with what is to be shared.
//
// The sheet's views and its WeChat and copy-link buttons are not built yet: for now showing the
// sheet records the request in the info dictionary and nothing appears on screen.
//
// Main thread only.

#include "platform/foundation/Value.h"

#include <string>

class ShareView {
public:
    static void showShareFrame(const std::string& title, const std::string& description, const std::string& url,
                               const std::string& image, const std::string& copylink);

    // The info dictionary of the sheet shown last; nil before the first.
    static const Value& info();

    ShareView() = delete;
};
