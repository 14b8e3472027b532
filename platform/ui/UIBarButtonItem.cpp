/*
 * Builds bar button items through four factories, each filling one kind of content on a fresh
 * shared item and leaving the other fields at their defaults. performAction runs the stored action
 * only while the item is enabled. description picks its text in a fixed order: space, custom view,
 * title, image, then "[item]".
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/UIView.h"

#include <cstdio>

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(std::string title, UIBarButtonItemStyle style, Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                            Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

// Neither style nor action is set, so the style stays Plain and performAction returns at once for
// this item.
std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(std::shared_ptr<UIView> view)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withSystemItem(UIBarButtonSystemItem systemItem, Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->systemItem_ = systemItem;
    item->action_ = std::move(action);
    return item;
}

bool UIBarButtonItem::isSpace() const
{
    return systemItem_ == UIBarButtonSystemItem::FixedSpace || systemItem_ == UIBarButtonSystemItem::FlexibleSpace;
}

void UIBarButtonItem::performAction()
{
    if (!enabled_ || !action_)
        return;
    auto action = action_;  // the action may replace itself
    // Calling the copy keeps the callable and its captures alive even when the action calls
    // setAction on this very item.
    action(this);
}

std::string UIBarButtonItem::description() const
{
    if (isSpace()) {
        char text[32];
        // %g drops trailing zeros, so a width of 15 gives "[space 15]" and a width of 7.5 gives
        // "[space 7.5]".
        std::snprintf(text, sizeof text, "[space %g]", width_);
        return text;
    }
    if (customView_) {
        std::string shown = customView_->displayText();
        if (shown.empty())
            shown = customView_->displayImageName();
        // Subviews are read only when the view itself shows nothing. The first child with text or
        // an image name gives the label, so a view whose first child shows "Edit" yields "[custom:
        // Edit]".
        for (const auto& child : customView_->subviews()) {
            if (!shown.empty())
                break;
            shown = child->displayText().empty() ? child->displayImageName() : child->displayText();
        }
        return "[custom" + (shown.empty() ? std::string() : ": " + shown) + "]";
    }
    if (!title_.empty())
        return "[" + title_ + "]";
    if (image_)
        return "[" + image_->description() + "]";
    return "[item]";
}
