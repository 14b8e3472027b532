/*
 * Label that takes no touches by default and fits its text to the font, capped by the line count
 * and widened by a styled text's line spacing.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

UILabel::UILabel(CGRect frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    // A single line ignores the width, and a count of 0 or less has no cap. Larger counts cap the
    // height at ceil(count × line height): 2 lines of 20.3 cap at 41.
    if (numberOfLines_ == 1)
        return font_.sizeOfText(text_);
    double maxWidth = size.width > 0 ? size.width : std::numeric_limits<double>::infinity();
    CGSize fitted = font_.sizeOfText(text_, maxWidth);
    if (numberOfLines_ > 1)
        fitted.height = std::min(fitted.height, std::ceil(numberOfLines_ * font_.lineHeight()));
    return {fitted.width, fitted.height + lineSpacingHeight(fitted.height)};
}

double UILabel::lineSpacingHeight(double textHeight) const
{
    if (!attributedText_ || attributedText_->length() == 0)
        return 0;
    double spacing = attributedText_->attributesAtIndex(0).lineSpacing.value_or(0);
    // Only the first character's spacing counts: text 60 high in 20-high lines is 3 lines, which
    // adds 2 × spacing.
    long lines = std::lround(textHeight / font_.lineHeight());
    return lines > 1 ? (lines - 1) * spacing : 0;
}

void UILabel::descriptionExtras(std::vector<std::string>& extras) const
{
    if (!(font_ == UIFont::systemFontOfSize(17)))
        extras.push_back("font=" + font_.description());
    if (attributedText_)
        extras.push_back("styled");
}
