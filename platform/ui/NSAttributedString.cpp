/*
 * Keeps attributes as an append-only list of runs and resolves a position by replaying, in order,
 * every run that covers it.
 */
#include "platform/ui/NSAttributedString.h"

#include <algorithm>

void NSAttributedString::addAttributes(const NSTextAttributes& attributes, NSRange range)
{
    // Example: a range {-3, 10} over a text of length 5 gives start 0 and end clamp(7, 0, 5) = 5,
    // so the run is {0, 5}.
    long start = std::clamp(range.location, 0L, length());
    long end = std::clamp(range.location + std::max(0L, range.length), start, length());
    if (end == start)
        return;
    runs_.push_back({{start, end - start}, attributes});
}

NSTextAttributes NSAttributedString::attributesAtIndex(long index) const
{
    NSTextAttributes merged;
    // Runs are visited in the order added and each field a run sets overwrites the last, so the
    // latest run wins field by field; fields no run sets stay empty.
    for (const auto& run : runs_) {
        if (index < run.range.location || index >= run.range.location + run.range.length)
            continue;
        if (run.attributes.font)
            merged.font = run.attributes.font;
        if (run.attributes.foregroundColor)
            merged.foregroundColor = run.attributes.foregroundColor;
        if (run.attributes.lineSpacing)
            merged.lineSpacing = run.attributes.lineSpacing;
        if (run.attributes.strikethrough)
            merged.strikethrough = run.attributes.strikethrough;
        if (run.attributes.underline)
            merged.underline = run.attributes.underline;
    }
    return merged;
}
