/*
 * Each setter stores its value and, when a bar is showing this item, marks that bar for layout, so
 * the change appears on the bar's next layout pass.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/ui/UINavigationBar.h"

UINavigationItem::~UINavigationItem()
{
    // Tells the bar to drop its pointers to this item, so the bar stops referring to it once it is
    // destroyed.
    if (bar_)
        bar_->forgetItem(this);
}

void UINavigationItem::changed()
{
    if (bar_)
        bar_->setNeedsLayout();
}

void UINavigationItem::setTitle(std::string title)
{
    title_ = std::move(title);
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    titleView_ = std::move(view);
    changed();
}

void UINavigationItem::setLeftBarButtonItems(Items items)
{
    left_ = std::move(items);
    changed();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    // A null item clears that side instead of storing a null entry.
    setLeftBarButtonItems(item ? Items{item} : Items{});
}

void UINavigationItem::setRightBarButtonItems(Items items)
{
    right_ = std::move(items);
    changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    setRightBarButtonItems(item ? Items{item} : Items{});
}

void UINavigationItem::setHidesBackButton(bool hides, bool)
{
    hidesBackButton_ = hides;
    changed();
}

void UINavigationItem::setLeftItemsSupplementBackButton(bool supplements)
{
    supplementBack_ = supplements;
    changed();
}
