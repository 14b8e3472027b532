#pragma once

// NSAttributedString: a text with attributes over ranges of it (ranges in UTF-16 units, as NSRange
// counts): a font, a foreground colour, a paragraph's line spacing, a strike-through and an underline. Later attributes over the same
// characters win. A plain value; nothing is drawn, labels keep it and tests read it.
//
// The text does not change once made, so its length is counted once: adding a run costs the same
// however long the text is, and a text of many links takes them in one pass.

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGeometry.h"

#include <optional>
#include <string>
#include <vector>

struct NSTextAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    std::optional<double> lineSpacing;  // NSParagraphStyle's, in points
    std::optional<bool> strikethrough;  // a single line through the text
    std::optional<bool> underline;      // a single line under the text
    bool operator==(const NSTextAttributes&) const = default;
};

class NSAttributedString {
public:
    struct Run {
        NSRange range;
        NSTextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(std::string text) : string_(std::move(text)), length_(utf16Length(string_)) {}

    const std::string& string() const { return string_; }
    long length() const { return length_; }

    // Sets the given attributes over `range` (cut to the text; an empty range changes nothing).
    void addAttributes(const NSTextAttributes& attributes, NSRange range);
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes that apply to the UTF-16 unit at `index`, the later runs over the earlier.
    NSTextAttributes attributesAtIndex(long index) const;

    bool operator==(const NSAttributedString&) const = default;

private:
    std::string string_;
    long length_ = 0;
    std::vector<Run> runs_;
};
