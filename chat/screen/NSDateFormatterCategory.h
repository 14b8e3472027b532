#pragma once

// NSDateFormatterCategory: new date formatters for the chat's date texts, in the platform's time zone
// and locale (see DateFormatter). Class operations only, no state: safe on any thread.

#include "platform/foundation/DateFormatter.h"

#include <string>

class NSDateFormatterCategory {
public:
    NSDateFormatterCategory() = delete;

    static DateFormatter dateFormatterWithFormat(const std::string& pattern);
    static DateFormatter dateFormatter();
    // "yyyy-MM-dd HH:mm:ss".
    static DateFormatter defaultDateFormatter();
};
