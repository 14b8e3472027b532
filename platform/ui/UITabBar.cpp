/*
 * Maps a touch's x position to equal-width item slots and hands the index to the selection action.
 * Its text forms list the item titles with selection and badge marks, plus tagged visible
 * subviews.
 */
#include "platform/ui/UITabBar.h"

#include "platform/ui/UITouch.h"

#include <cmath>

UITabBar::UITabBar(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::whiteColor());
}

long UITabBar::itemIndexAt(double x) const
{
    if (items_.empty() || x < 0 || x >= bounds().width())
        return -1;
    // Items share the width equally: 4 items in 320 points are 80 each, so x = 250 gives
    // floor(3.125) = 3.
    return long(std::floor(x / (bounds().width() / double(items_.size()))));
}

void UITabBar::touchesEnded(const UITouch& touch)
{
    long index = itemIndexAt(touch.locationInView(this).x);
    // A touch outside the bar's width, or with no action set, does nothing.
    if (index >= 0 && selectionAction_)
        selectionAction_(index);
}

std::string UITabBar::displayText() const
{
    std::string text;
    for (const auto& item : items_) {
        if (!text.empty())
            text += " | ";
        text += item->title();
        if (item == selectedItem_)
            text += "*";
        if (item->badgeValue())
            text += "(" + *item->badgeValue() + ")";
    }
    return text;
}

std::string UITabBar::seenText() const
{
    std::string line = "tabs: " + displayText();
    // Points and other marks screens add to the bar, by tag.
    for (const auto& view : subviews()) {
        if (view->isVisibleOnScreen() && view->tag() != 0)
            line += " [mark tag=" + std::to_string(view->tag()) + "]";
    }
    return line;
}
