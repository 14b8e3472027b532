// The build reads the system's compiled zones (tools/zone-data) into ICU's zone table: whatever a zone
// file holds, it is read or refused, and a zone read keeps the table's shape: transitions in order,
// one type for each, every type one the zone has. The same bytes are tried as a TZ string.

#include "tools/zone-data/IcuZone.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto file = TzifFile::parse(bytes)) {
        if (auto zone = IcuZone::from(*file)) {
            if (zone->typeMap.size() != zone->transitions.size() || zone->types.empty())
                std::abort();
            if (!std::is_sorted(zone->transitions.begin(), zone->transitions.end()))
                std::abort();
            for (uint8_t type : zone->typeMap) {
                if (type >= zone->types.size())
                    std::abort();
            }
            if (zone->resourceText("R0").empty())
                std::abort();
        }
    }
    if (auto rule = PosixZoneRule::parse(bytes)) {
        for (int64_t year : {1900, 2026, 2100}) {
            auto moments = rule->withPositiveSaving().transitionsIn(year);
            if (!std::is_sorted(moments.begin(), moments.end(), [](auto& a, auto& b) { return a.at < b.at; }))
                std::abort();
        }
        (void)rule->icuDates();
    }
    return 0;
}
