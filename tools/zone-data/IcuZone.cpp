#include "IcuZone.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Rules that ICU can't say are written out as transitions up to this year.
constexpr int kLastWrittenYear = 2100;

class TypeTable {
public:
    std::optional<uint8_t> indexOf(int32_t raw, int32_t saving)
    {
        for (size_t i = 0; i < types_.size(); ++i) {
            if (types_[i] == std::make_pair(raw, saving))
                return uint8_t(i);
        }
        if (types_.size() == 256)
            return std::nullopt;
        types_.emplace_back(raw, saving);
        return uint8_t(types_.size() - 1);
    }

    std::vector<std::pair<int32_t, int32_t>> take() { return std::move(types_); }

private:
    std::vector<std::pair<int32_t, int32_t>> types_;
};

// The local time types in force: before the first transition, then after each one.
std::vector<TzifType> typesInForce(const TzifFile& file)
{
    std::vector<TzifType> types{file.types[0]};
    for (const TzifTransition& transition : file.transitions)
        types.push_back(file.types[transition.type]);
    return types;
}

// The standard offset around each of `types`: that of the latest standard type at or before it,
// else of the first one after it.
std::vector<int32_t> standardOffsets(const std::vector<TzifType>& types)
{
    std::vector<int32_t> offsets(types.size(), types[0].utcOffset);
    std::optional<int32_t> next;
    for (size_t i = types.size(); i-- > 0;) {
        if (!types[i].isDst)
            next = types[i].utcOffset;
        if (next)
            offsets[i] = *next;
    }
    std::optional<int32_t> latest;
    for (size_t i = 0; i < types.size(); ++i) {
        if (!types[i].isDst)
            latest = types[i].utcOffset;
        if (latest)
            offsets[i] = *latest;
    }
    return offsets;
}

// A TZif type as ICU's pair. A summer type that saves nothing or goes back (Ireland's winter) is
// held as standard time: the offset, which is what every reading of a moment uses, stays right.
std::pair<int32_t, int32_t> icuPair(const TzifType& type, int32_t standardOffset)
{
    int32_t saving = type.utcOffset - standardOffset;
    if (!type.isDst || saving <= 0)
        return {type.utcOffset, 0};
    return {standardOffset, saving};
}

std::string intVector(const char* name, const std::vector<int64_t>& values)
{
    std::string text = std::string(name) + ":intvector { ";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text + " }\n";
}

}  // namespace

std::optional<IcuZone> IcuZone::from(const TzifFile& file)
{
    IcuZone zone;
    TypeTable types;
    std::vector<TzifType> inForce = typesInForce(file);
    std::vector<int32_t> standardAt = standardOffsets(inForce);
    auto initial = icuPair(inForce[0], standardAt[0]);
    types.indexOf(initial.first, initial.second);
    for (size_t i = 0; i < file.transitions.size(); ++i) {
        auto pair = icuPair(inForce[i + 1], standardAt[i + 1]);
        auto index = types.indexOf(pair.first, pair.second);
        if (!index)
            return std::nullopt;
        zone.transitions.push_back(file.transitions[i].at);
        zone.typeMap.push_back(*index);
    }

    auto rule = PosixZoneRule::parse(file.footer);
    if (!rule || !rule->hasDst) {
        zone.types = types.take();
        return zone;
    }
    PosixZoneRule positive = rule->withPositiveSaving();
    auto standardType = types.indexOf(positive.standardOffset, 0);
    auto summerType = types.indexOf(positive.standardOffset, positive.dstOffset - positive.standardOffset);
    if (!standardType || !summerType)
        return std::nullopt;

    // The table runs to the end of the last transition's year (or to the last written year when the
    // rule can't be said as ICU's); the rule's own transitions fill in what the file left to it.
    // A file whose transitions run past the last written year leaves the rule out: no zone does.
    auto dates = positive.icuDates();
    int64_t firstYear = zone.transitions.empty() ? 1970 : std::max<int64_t>(yearOf(zone.transitions.back()), 1800);
    if (firstYear > kLastWrittenYear) {
        zone.types = types.take();
        return zone;
    }
    int64_t lastYear = dates ? firstYear : kLastWrittenYear;
    for (int64_t year = firstYear; year <= lastYear; ++year) {
        for (const TransitionMoment& moment : positive.transitionsIn(year)) {
            if (!zone.transitions.empty() && moment.at <= zone.transitions.back())
                continue;
            zone.transitions.push_back(moment.at);
            zone.typeMap.push_back(moment.toDst ? *summerType : *standardType);
        }
    }
    zone.types = types.take();
    if (!dates)
        return zone;
    const IcuYearlyDate& start = (*dates)[0];
    const IcuYearlyDate& end = (*dates)[1];
    // Time mode 0: wall time, the time the clocks show before the change.
    zone.finalRule = std::array<int32_t, 11>{start.month, start.day, start.dayOfWeek, start.time, 0,
                                             end.month,   end.day,   end.dayOfWeek,   end.time,   0,
                                             positive.dstOffset - positive.standardOffset};
    zone.finalRaw = positive.standardOffset;
    zone.finalYear = int(lastYear + 1);
    return zone;
}

std::string IcuZone::resourceText(const std::string& ruleName) const
{
    // Transitions before and after the 32-bit range go as (high, low) pairs of 32-bit words.
    std::vector<int64_t> before, within, after;
    for (int64_t at : transitions) {
        auto& list = at < INT32_MIN ? before : at > INT32_MAX ? after : within;
        if (&list == &within) {
            list.push_back(at);
        } else {
            list.push_back(int32_t(uint64_t(at) >> 32));
            list.push_back(int32_t(uint32_t(uint64_t(at))));
        }
    }
    std::string text = ":table {\n";
    if (!before.empty())
        text += intVector("transPre32", before);
    if (!within.empty())
        text += intVector("trans", within);
    if (!after.empty())
        text += intVector("transPost32", after);
    std::vector<int64_t> offsets;
    for (auto [raw, saving] : types) {
        offsets.push_back(raw);
        offsets.push_back(saving);
    }
    text += intVector("typeOffsets", offsets);
    if (!typeMap.empty()) {
        text += "typeMap:bin { \"";
        for (uint8_t type : typeMap) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", type);
            text += hex;
        }
        text += "\" }\n";
    }
    if (finalRule) {
        text += "finalRule { \"" + ruleName + "\" }\n";
        text += "finalRaw:int { " + std::to_string(finalRaw) + " }\n";
        text += "finalYear:int { " + std::to_string(finalYear) + " }\n";
    }
    return text + "}\n";
}
