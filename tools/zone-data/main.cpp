// corvel-zone-data: writes ICU's zone table (zoneinfo64, as resource text for genrb) from the
// system's time zone database, so that dates follow the zone rules the system has rather than the
// older ones ICU was built with.
//
// Usage: corvel-zone-data ZONEINFO_DIR OUTPUT.txt
//   ZONEINFO_DIR holds tzdata.zi (the zone and link names, the version), zone.tab (regions) and
//   the compiled zones. A zone whose file is missing or broken is left out, and said so.

#include "IcuZone.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// The largest compiled zones are a few kilobytes.
constexpr std::uintmax_t kMaxZoneFileSize = 1 << 20;
constexpr std::uintmax_t kMaxListFileSize = 8 << 20;

struct Database {
    std::string version;
    std::vector<std::string> zones;
    std::map<std::string, std::string> links;  // link name -> target
    std::map<std::string, std::string> regions;
};

std::optional<std::string> readWhole(const std::filesystem::path& path, std::uintmax_t cap)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error || size > cap)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

bool readDatabase(const std::filesystem::path& root, Database& database)
{
    // tzdata.zi is about 100 KB, zone.tab 20 KB.
    auto indexText = readWhole(root / "tzdata.zi", kMaxListFileSize);
    if (!indexText)
        return false;
    std::istringstream index(*indexText);
    std::string line;
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        std::string kind, first, second;
        fields >> kind >> first >> second;
        if (kind == "#" && first == "version")
            database.version = second;
        else if (kind == "Z")
            database.zones.push_back(first);
        else if (kind == "L")
            database.links[second] = first;
    }
    // Without it every zone's country would read as unknown: no table rather than a wrong one.
    auto tabText = readWhole(root / "zone.tab", kMaxListFileSize);
    if (!tabText)
        return false;
    std::istringstream tab(*tabText);
    while (std::getline(tab, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string code, coordinates, zone;
        fields >> code >> coordinates >> zone;
        database.regions[zone] = code;
    }
    return !database.version.empty() && !database.zones.empty();
}

// The zone a link stands for in the end; empty for a link that leads nowhere.
std::string linkTarget(const Database& database, const std::map<std::string, IcuZone>& zones, std::string name)
{
    for (int hops = 0; hops < 16; ++hops) {
        if (zones.count(name))
            return name;
        auto link = database.links.find(name);
        if (link == database.links.end())
            return {};
        name = link->second;
    }
    return {};
}

std::string resourceName(const std::array<int32_t, 11>& rule, std::map<std::array<int32_t, 11>, std::string>& rules)
{
    auto found = rules.find(rule);
    if (found != rules.end())
        return found->second;
    std::string name = "R" + std::to_string(rules.size());
    rules.emplace(rule, name);
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: corvel-zone-data ZONEINFO_DIR OUTPUT.txt\n";
        return 2;
    }
    std::filesystem::path root = argv[1];
    Database database;
    if (!readDatabase(root, database)) {
        std::cerr << "corvel-zone-data: no zone list in " << (root / "tzdata.zi") << " and " << (root / "zone.tab")
                  << "\n";
        return 1;
    }

    std::map<std::string, IcuZone> zones;
    for (const std::string& name : database.zones) {
        auto bytes = readWhole(root / name, kMaxZoneFileSize);
        auto file = bytes ? TzifFile::parse(*bytes) : std::nullopt;
        auto zone = file ? IcuZone::from(*file) : std::nullopt;
        if (!zone) {
            std::cerr << "corvel-zone-data: " << name << " left out: no readable zone file\n";
            continue;
        }
        zones.emplace(name, std::move(*zone));
    }
    if (zones.empty()) {
        std::cerr << "corvel-zone-data: no zone could be read\n";
        return 1;
    }

    // Every name, zones and links, in the byte order ICU searches them in.
    std::map<std::string, std::string> targets;
    for (const auto& [name, zone] : zones)
        targets[name] = name;
    for (const auto& [name, target] : database.links) {
        std::string resolved = linkTarget(database, zones, target);
        if (!resolved.empty() && !zones.count(name))
            targets[name] = resolved;
    }
    std::map<std::string, int> indexOf;
    for (const auto& [name, target] : targets)
        indexOf.emplace(name, int(indexOf.size()));

    std::map<std::array<int32_t, 11>, std::string> rules;
    std::string names, regions, zoneTexts;
    for (const auto& [name, target] : targets) {
        names += "\"" + name + "\",\n";
        auto region = database.regions.find(name);
        if (region == database.regions.end())
            region = database.regions.find(target);
        regions += "\"" + (region == database.regions.end() ? std::string("001") : region->second) + "\",\n";
        if (target != name) {
            zoneTexts += ":int { " + std::to_string(indexOf.at(target)) + " }\n";
            continue;
        }
        const IcuZone& zone = zones.at(name);
        zoneTexts += zone.resourceText(zone.finalRule ? resourceName(*zone.finalRule, rules) : "");
    }
    std::string ruleTexts;
    for (const auto& [rule, name] : rules) {
        ruleTexts += name + ":intvector { ";
        for (size_t i = 0; i < rule.size(); ++i)
            ruleTexts += (i ? ", " : "") + std::to_string(rule[i]);
        ruleTexts += " }\n";
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Made by corvel-zone-data from the time zone database " << database.version << ".\n"
        << "zoneinfo64:table(nofallback) {\n"
        << "TZVersion { \"" << database.version << "\" }\n"
        << "Zones:array {\n" << zoneTexts << "}\n"
        << "Names:array {\n" << names << "}\n"
        << "Rules:table {\n" << ruleTexts << "}\n"
        << "Regions:array {\n" << regions << "}\n"
        << "}\n";
    out.close();
    if (!out) {
        std::cerr << "corvel-zone-data: could not write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
