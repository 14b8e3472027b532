/*
 * Keeps the title, title colour, image and background image in maps keyed by control-state bits,
 * and resolves each through forState's fallback chain. Each setter stores the value, then pushes
 * whatever the current state now selects into the owned title label or image view. The selected
 * and highlighted overrides refresh both after the base class changes the state, so the parts
 * match state(). sizeThatFits and displayImageName read the same current values.
 */
#include "platform/ui/UIButton.h"

#include <algorithm>

UIButton::UIButton(CGRect frame, UIButtonType type)
    : UIControl(frame), type_(type), titleLabel_(std::make_shared<UILabel>()), imageView_(std::make_shared<UIImageView>())
{
    // System buttons start at 15 points with a blue normal title colour; every other type starts
    // at 18 points with white.
    titleLabel_->setFont(UIFont::systemFontOfSize(type == UIButtonType::System ? 15 : 18));
    titleColors_[UIControlStateNormal] =
        type == UIButtonType::System ? UIColor::colorWithRed(0, 0.478, 1, 1) : UIColor::whiteColor();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    return std::make_shared<UIButton>(CGRect{}, type);
}

// Tries the exact state, then highlighted, then selected, then normal. Example: for
// highlighted|selected (5) with only selected and normal titles stored, 5 and 1 are missing, so
// the selected (4) entry wins. The result is empty only when normal has no entry either.
template <typename T> std::optional<T> UIButton::forState(const std::map<unsigned, T>& values, unsigned state)
{
    auto it = values.find(state);
    if (it == values.end() && (state & UIControlStateHighlighted))
        it = values.find(UIControlStateHighlighted);
    if (it == values.end() && (state & UIControlStateSelected))
        it = values.find(UIControlStateSelected);
    if (it == values.end())
        it = values.find(UIControlStateNormal);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

void UIButton::setTitle(const std::string& title, unsigned state)
{
    titles_[state] = title;
    titleLabel_->setText(currentTitle());
}

std::string UIButton::titleForState(unsigned state) const
{
    return forState(titles_, state).value_or(std::string());
}

void UIButton::setTitleColor(UIColor color, unsigned state)
{
    titleColors_[state] = color;
    titleLabel_->setTextColor(titleColorForState(this->state()));
}

UIColor UIButton::titleColorForState(unsigned state) const
{
    return forState(titleColors_, state).value_or(UIColor::whiteColor());
}

void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state)
{
    images_[state] = std::move(image);
    imageView_->setImage(currentImage());
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const
{
    return forState(images_, state).value_or(nullptr);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state)
{
    // Nothing is pushed to a subview here; the background is read only by sizeThatFits and
    // displayImageName.
    backgroundImages_[state] = std::move(image);
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const
{
    return forState(backgroundImages_, state).value_or(nullptr);
}

void UIButton::setSelected(bool selected)
{
    UIControl::setSelected(selected);
    showCurrentState();
}

void UIButton::setHighlighted(bool highlighted)
{
    UIControl::setHighlighted(highlighted);
    showCurrentState();
}

void UIButton::showCurrentState()
{
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(titleColorForState(state()));
    imageView_->setImage(currentImage());
}

CGSize UIButton::sizeThatFits(CGSize) const
{
    CGSize title = titleLabel_->font().sizeOfText(currentTitle());
    auto image = currentImage();
    CGSize imageSize = image ? image->size() : CGSize{};
    // The background sets the size only for a button with neither title nor image. Otherwise the
    // width is the title and image side by side, and the height is the taller of the two, plus the
    // content insets.
    if (auto background = currentBackgroundImage(); background && currentTitle().empty() && !image)
        imageSize = background->size();
    return {title.width + imageSize.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
            std::max(title.height, imageSize.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

std::string UIButton::displayImageName() const
{
    std::string names;
    if (auto image = currentImage())
        names = image->description();
    if (auto background = currentBackgroundImage())
        names += (names.empty() ? "" : ",") + std::string("bg:") + background->description();
    return names;
}
