#pragma once

// A font: family name, point size and weight. A plain value. Text is measured with simple metrics
// (wide characters one em, narrow ones half an em, lines 1.2 em apart; TextLayout breaks the lines)
// so that views that size themselves to their text get stable, plausible sizes without drawing.

#include "platform/ui/UIGeometry.h"

#include <limits>
#include <string>
#include <string_view>

enum class UIFontWeight { Regular, Medium, Bold };

struct UIFont {
    std::string fontName = ".SFUIText";
    double pointSize = 17;
    UIFontWeight weight = UIFontWeight::Regular;

    static UIFont systemFontOfSize(double size) { return {".SFUIText", size, UIFontWeight::Regular}; }
    static UIFont boldSystemFontOfSize(double size) { return {".SFUIText", size, UIFontWeight::Bold}; }
    static UIFont systemFontOfSizeWeight(double size, UIFontWeight weight) { return {".SFUIText", size, weight}; }
    static UIFont fontWithName(std::string name, double size) { return {std::move(name), size, UIFontWeight::Regular}; }

    bool isSystemFont() const { return fontName == ".SFUIText"; }
    double lineHeight() const { return pointSize * 1.2; }
    // The size of `text` laid out in lines no wider than `maxWidth` (line feeds start new lines).
    CGSize sizeOfText(std::string_view text, double maxWidth = std::numeric_limits<double>::infinity()) const;
    // "system 13", "system bold 16", "Helvetica 12".
    std::string description() const;
    bool operator==(const UIFont&) const = default;
};

// Length of a UTF-8 text in UTF-16 units, the unit of NSRange.
long utf16Length(std::string_view text);
// The text without its last user-perceived character (ICU's grapheme cluster: a flag, a family joined
// by zero-width joiners, a letter with its accents), as the keyboard's delete key leaves it.
std::string withoutLastCharacter(std::string_view text);
