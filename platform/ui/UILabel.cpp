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
    if (numberOfLines_ == 1)
        return font_.sizeOfText(text_);
    double maxWidth = size.width > 0 ? size.width : std::numeric_limits<double>::infinity();
    CGSize fitted = font_.sizeOfText(text_, maxWidth);
    if (numberOfLines_ > 1)
        fitted.height = std::min(fitted.height, std::ceil(numberOfLines_ * font_.lineHeight()));
    return fitted;
}

void UILabel::descriptionExtras(std::vector<std::string>& extras) const
{
    if (!(font_ == UIFont::systemFontOfSize(17)))
        extras.push_back("font=" + font_.description());
}
