#pragma once

// The device's advertising identifier, as AdSupport's identifier manager hands it out: a UUID text
// such as "6D92078A-8246-446D-B0D1-7D1BC7E5F4A1", or an empty text when the system gives none.
//
// There is no device here, so the identifier is a setting: it starts as a fixed UUID, and tests and
// `corvel` set it (empty included). Main thread only, as the app reads it.

#include <string>

class AdvertisingIdentifier {
public:
    static const std::string& uuidString();
    static void setUuidString(std::string uuid);

    AdvertisingIdentifier() = delete;
};
