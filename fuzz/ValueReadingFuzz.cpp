// Feeds arbitrary bytes to the readers of outside data: JSON text and keyed archives. Neither may
// crash, and whatever an archive yields must archive again to the same bytes.

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    Value json = Value::fromJson(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    json.description();
    json.toJson();

    std::vector<uint8_t> bytes(data, data + size);
    if (auto value = KeyedUnarchiver::unarchive(bytes)) {
        value->description();
        auto again = KeyedArchiver::archive(*value);
        if (!again || *again != bytes)
            std::abort();
    }
    return 0;
}
