#pragma once

// TextLayout: a text broken into lines the way labels and fonts measure it, and the hit test on those
// lines. Lines break at hard line breaks and, where the next character would pass the width, before
// that character (character wrapping). Characters are user-perceived characters (ICU's grapheme
// clusters), so an emoji with its modifiers or a letter with its accents is never split; a character
// is one em wide when ICU calls it wide (East Asian wide or full-width), half an em otherwise. Lines
// are 1.2 em high, plus the line spacing between them.
//
// A plain value made once for one text, font and width; any thread.

#include "platform/ui/UIFont.h"
#include "platform/ui/UIGeometry.h"

#include <limits>
#include <optional>
#include <string_view>
#include <vector>

class TextLayout {
public:
    struct Character {
        NSRange range;  // in UTF-16 units of the whole text
        double x = 0;   // left edge within its line
        double width = 0;
    };
    struct Line {
        NSRange range;  // in UTF-16 units, without the line break that ends it
        double y = 0;   // top edge
        double width = 0;
        std::vector<Character> characters;
    };

    TextLayout(std::string_view text, const UIFont& font, double maxWidth = std::numeric_limits<double>::infinity(),
               double lineSpacing = 0);

    const std::vector<Line>& lines() const { return lines_; }
    double lineHeight() const { return lineHeight_; }
    // The widest line and the height of all lines, each rounded up to a whole point; zero for no text.
    CGSize size() const;
    // The UTF-16 index of the character under `point` (origin at the top left of the text), or none
    // for a point beside or between the lines, past the end of its line or outside the text.
    std::optional<long> characterIndexAtPoint(CGPoint point) const;
    // Where the characters that overlap `range` (UTF-16 units) lie, in text order, each as its own
    // rectangle in the same coordinates: a range broken over lines gives rectangles on each.
    std::vector<CGRect> rectsOfRange(NSRange range) const;

private:
    std::vector<Line> lines_;
    double lineHeight_ = 0;
    double lineSpacing_ = 0;
};
