#pragma once

// UIButton: a control with a title, title colour, image and background image per control state.
// A state without its own value shows the normal state's. The title label and image view belong to
// the button and are not among its subviews. Ownership and thread as for every view.

#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <map>
#include <optional>

enum class UIButtonType { Custom, System, ContactAdd };

class UIButton : public UIControl {
public:
    explicit UIButton(CGRect frame = {}, UIButtonType type = UIButtonType::Custom);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }

    // Per-state content
    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setTitleColor(UIColor color, unsigned state);
    UIColor titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;
    std::string currentTitle() const { return titleForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Parts and insets
    UILabel& titleLabel() { return *titleLabel_; }  // its font is the title's font
    const UILabel& titleLabel() const { return *titleLabel_; }
    UIImageView& imageView() { return *imageView_; }
    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets) { contentEdgeInsets_ = insets; }
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(UIEdgeInsets insets) { titleEdgeInsets_ = insets; }
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(UIEdgeInsets insets) { imageEdgeInsets_ = insets; }

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    CGSize sizeThatFits(CGSize size) const override;
    std::string displayText() const override { return currentTitle(); }
    std::string displayImageName() const override;

private:
    void showCurrentState();
    template <typename T> static std::optional<T> forState(const std::map<unsigned, T>& values, unsigned state);

    UIButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, UIColor> titleColors_;
    std::map<unsigned, std::shared_ptr<UIImage>> images_;
    std::map<unsigned, std::shared_ptr<UIImage>> backgroundImages_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
};
