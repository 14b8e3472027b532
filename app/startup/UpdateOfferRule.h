#pragma once

// Whether an update offer is shown, and how, from the version record of the online check and the
// notice stored under "last_version_notice" when an offer was last shown
// ({"version_num": the offered version number, "date": "yyyy-MM-dd" of that day}):
//   - a forced offer (type "2") shows at every check, with the upgrade action only;
//   - without a stored notice, or for another version number, an offer shows;
//   - for the stored version number, an offer that may be ignored for good (type "3") never shows
//     again; any other shows once `interval` whole days have passed since the stored day began.
// The interval is multiplied out as an unsigned number of seconds, so a negative interval puts the
// next offer of that version beyond any date.
//
// A stored notice that is not a dictionary, or whose date is not a day text, counts as none: the
// offer shows and a sound notice replaces it.
//
// Plain functions of their arguments; the store and the clock are read by the caller.

#include "app/startup/VersionModel.h"
#include "platform/foundation/Value.h"

#include <string>

class UpdateOfferRule {
public:
    static bool isForced(const VersionModel& offer) { return offer.type() == "2"; }
    static bool mayBeIgnored(const VersionModel& offer) { return offer.type() == "3"; }

    // Whether to show `offer` at `now` (seconds since 1970).
    static bool shouldOffer(const VersionModel& offer, const Value& storedNotice, double now);
    // The notice to store when `offer` is shown on the day `today` ("yyyy-MM-dd").
    static Value noticeFor(const VersionModel& offer, const std::string& today);
    // The title of the action beside the upgrade; empty for a forced offer, which has none.
    static std::string secondActionTitle(const VersionModel& offer);

    UpdateOfferRule() = delete;
};
