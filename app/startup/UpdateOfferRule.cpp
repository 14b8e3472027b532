/*
 * Decides update offers from the checked version and the stored notice. The tests run in a fixed
 * order, so a forced offer or an unusable notice shows before the version numbers are compared.
 * The ignorable type is tested only when the versions match.
 */
#include "app/startup/UpdateOfferRule.h"

#include "core/base/CommonFunction.h"
#include "core/base/TextInteger.h"

#include <cstdint>

namespace {

constexpr uint64_t kSecondsPerDay = 86400;

} // namespace

bool UpdateOfferRule::shouldOffer(const VersionModel& offer, const Value& storedNotice, double now)
{
    if (isForced(offer) || !storedNotice.isDictionary())
        return true;
    const Value& storedVersion = storedNotice["version_num"];
    const Value& storedDay = storedNotice["date"];
    if (storedVersion.isNil() || !storedDay.isString())
        return true;
    if (offer.versionNum() != storedVersion.description())
        return true;
    if (mayBeIgnored(offer))
        return false;
    auto dayBegan = CommonFunction::getDateFromString(storedDay.asString());
    if (!dayBegan)
        return true;
    // Unsigned on purpose: a negative interval wraps round to a wait longer than any date.
    uint64_t wait = static_cast<uint64_t>(textIntegerValue(offer.interval())) * kSecondsPerDay;
    // For example, interval "2" gives 172800 seconds, so the offer shows again from two days after
    // the stored day began.
    return now >= dayBegan->secondsSince1970 + static_cast<double>(wait);
}

Value UpdateOfferRule::noticeFor(const VersionModel& offer, const std::string& today)
{
    return Value::Dictionary{{"version_num", offer.versionNum()}, {"date", today}};
}

std::string UpdateOfferRule::secondActionTitle(const VersionModel& offer)
{
    if (isForced(offer))
        return {};
    return mayBeIgnored(offer) ? "忽略此版本" : "稍后提醒我";
}
