#pragma once

// Dates and times as XMPP writes them (XEP-0082 DateTime): "2026-12-01T08:00:00Z", with a fraction of
// a second ("...08:00:00.123456Z") or an offset from UTC ("...08:00:00+08:00") as any server or peer
// may write them. They stamp what a server kept (XEP-0203 delay, the archive's results) and start
// an archive query.
//
// Threads: any; the functions keep no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace XmppDateTime {

// Milliseconds since 1970-01-01T00:00:00Z (a fraction beyond milliseconds is cut); nothing for a
// text that is not one whole, valid DateTime.
std::optional<int64_t> parse(std::string_view text);

// The UTC DateTime of the second `ms` falls in: "2026-12-01T00:00:00Z".
std::string format(int64_t ms);

}  // namespace XmppDateTime
