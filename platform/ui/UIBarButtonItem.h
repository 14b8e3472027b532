#pragma once

// UIBarButtonItem: a button of a navigation bar: a text, an image, a custom view, or a system item
// (fixed space of a given width, flexible space, done, ...). A tap on a text or image item runs its
// action; a custom view takes its own taps. Shared (std::shared_ptr) by the items that list it;
// main thread only.

#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIView;

enum class UIBarButtonItemStyle { Plain, Bordered, Done };
enum class UIBarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Action };

class UIBarButtonItem {
public:
    using Action = std::function<void(UIBarButtonItem*)>;

    // Creation
    static std::shared_ptr<UIBarButtonItem> withTitle(std::string title, UIBarButtonItemStyle style, Action action);
    static std::shared_ptr<UIBarButtonItem> withImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                      Action action);
    static std::shared_ptr<UIBarButtonItem> withCustomView(std::shared_ptr<UIView> view);
    static std::shared_ptr<UIBarButtonItem> withSystemItem(UIBarButtonSystemItem item, Action action = {});
    UIBarButtonItem() = default;
    UIBarButtonItem(const UIBarButtonItem&) = delete;
    UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

    // Content
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<UIImage> image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
    std::shared_ptr<UIView> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); }
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isSpace() const;
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style) { style_ = style; }
    double width() const { return width_; }  // a fixed space's width (negative moves the next item out)
    void setWidth(double width) { width_ = width; }
    std::optional<UIColor> tintColor() const { return tintColor_; }
    void setTintColor(UIColor color) { tintColor_ = color; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

    // Action
    void setAction(Action action) { action_ = std::move(action); }
    // What a tap on a text or image item does; nothing when disabled or without an action.
    void performAction();

    // "[title]", "[image name]", "[custom: ...]", "[space 15]".
    std::string description() const;

private:
    std::string title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIView> customView_;
    std::optional<UIBarButtonSystemItem> systemItem_;
    std::optional<UIColor> tintColor_;
    Action action_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    double width_ = 0;
    long tag_ = 0;
    bool enabled_ = true;
};
