// Push payloads come from the push service as JSON. The app keeps the one that launched it in the
// store ("lastRemotePush") and hands it on once the home page has loaded, after a restart too. Any
// payload must come back from the store exactly as it was kept, before and after a restart.

#include "ScratchFolder.h"

#include "app/startup/AppDelegate.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// How many arrays and dictionaries are nested at the deepest point of `value`.
int nesting(const Value& value)
{
    int deepest = 0;
    if (value.isArray()) {
        for (const Value& item : value.asArray())
            deepest = std::max(deepest, nesting(item));
        return deepest + 1;
    }
    if (value.isDictionary()) {
        for (const auto& [key, item] : value.asDictionary())
            deepest = std::max(deepest, nesting(item));
        return deepest + 1;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();
    std::string problem;
    Value payload = Value::fromJson(std::string_view(reinterpret_cast<const char*>(data), size), &problem);
    if (!problem.empty() || payload.isNil())
        return 0;

    StorageCenter& store = StorageCenter::sharedInstance();
    store.removeObjectForKey("lastRemotePush");
    if (!store.setObject(payload, "lastRemotePush", StorageCenter::appType)) {
        // Only what the archive format cannot hold may be refused.
        if (nesting(payload) < KeyedArchiver::maxDepth)
            std::abort();
        return 0;
    }
    if (store.getObjectForKey("lastRemotePush") != payload)
        std::abort();
    UserDefaults::resetStandard();
    Value kept = store.getObjectForKey("lastRemotePush");
    if (kept != payload)
        std::abort();

    AppDelegate delegate;
    delegate.dealWithNotify(kept);
    return 0;
}
