#pragma once

// UITabBarItem: a tab's title, image, selected image, title attributes per control state and badge.
// Shared (std::shared_ptr) between its screen and the tab bar; main thread only.

#include "platform/ui/UIImage.h"
#include "platform/ui/UITextAttributes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class UITabBarItem {
public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage)
        : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}
    UITabBarItem(const UITabBarItem&) = delete;
    UITabBarItem& operator=(const UITabBarItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<UIImage> image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
    std::shared_ptr<UIImage> selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<UIImage> image) { selectedImage_ = std::move(image); }
    // Attributes per control state (UIControlStateNormal, UIControlStateSelected).
    void setTitleTextAttributes(UITextAttributes attributes, unsigned state) { attributes_[state] = std::move(attributes); }
    UITextAttributes titleTextAttributesForState(unsigned state) const;
    // No badge when unset; an empty text is a badge without text.
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

private:
    std::string title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> selectedImage_;
    std::map<unsigned, UITextAttributes> attributes_;
    std::optional<std::string> badgeValue_;
    long tag_ = 0;
};
