/*
 * Keeps the advertising identifier in one function-local static string that uuidString reads and
 * setUuidString replaces in place.
 */
#include "platform/sdk/AdvertisingIdentifier.h"

namespace {

std::string& storage()
{
    static std::string uuid = "6D92078A-8246-446D-B0D1-7D1BC7E5F4A1";
    return uuid;
}

} // namespace

const std::string& AdvertisingIdentifier::uuidString()
{
    return storage();
}

void AdvertisingIdentifier::setUuidString(std::string uuid)
{
    storage() = std::move(uuid);
}
