#pragma once

// NSDataDetector for links: finds the web addresses in a text as a person would see them linked in a
// chat: addresses with a scheme ("https://..."), bare host names whose last label is a real top-level
// domain by the public suffix list ("www.example.com/a", "example.cn", "例子.中国"), and e-mail
// addresses (as "mailto:" links). Hosts, paths and queries may be written in any script
// ("https://q.cn/路径/页面"). A host label ends where its script changes, so a Chinese sentence right
// after "example.com" is not taken in; an address ends at white space, at punctuation or a symbol
// outside ASCII ("，", "。", an emoji), and before trailing punctuation or an unbalanced closing
// bracket. The URL of a result is the address escaped once for the system (Url::fromWrittenAddress).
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
