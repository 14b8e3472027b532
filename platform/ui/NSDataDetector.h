#pragma once

// NSDataDetector for links: finds the web addresses in a text as a person would see them linked in a
// chat: addresses with a scheme ("https://...", also at an IPv6 literal "http://[::1]:9000/"), bare
// host names whose last label is a real top-level domain by the public suffix list
// ("www.example.com/a", "example.cn", "例子.中国", "ПРИМЕР.РФ" in any case), and e-mail addresses,
// bare or behind "mailto:" (as "mailto:" links). An address may start right after ASCII punctuation
// ("链接:https://...", "1.https://...") as after a space. Hosts, paths and queries may be written in
// any script and paths may hold symbols and emoji ("https://q.cn/路径/😀"). A host label ends where
// its script changes, so a Chinese sentence right after "example.com" is not taken in; an address
// ends at white space or at punctuation outside ASCII ("，", "。"), and before trailing punctuation,
// symbols or an unbalanced closing bracket. The URL of a result is the address escaped once for the
// system (Url::fromWrittenAddress).
//
// A plain object; the suffix list is loaded once per process and shared. Any thread.

#include "platform/ui/UIGeometry.h"

#include <string>
#include <string_view>
#include <vector>

enum class NSTextCheckingType { Link };

struct NSTextCheckingResult {
    NSTextCheckingType resultType = NSTextCheckingType::Link;
    NSRange range;    // in UTF-16 units of the searched text
    std::string URL;  // the address as found, escaped once, with "http://" or "mailto:" in front where it had no scheme
    bool operator==(const NSTextCheckingResult&) const = default;
};

class NSDataDetector {
public:
    NSDataDetector() = default;
    NSDataDetector(const NSDataDetector&) = delete;
    NSDataDetector& operator=(const NSDataDetector&) = delete;

    // Every link of `text`, in text order; none overlap.
    std::vector<NSTextCheckingResult> matchesInString(std::string_view text) const;
};
