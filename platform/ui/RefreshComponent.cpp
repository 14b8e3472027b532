/*
 * Builds the shared state label and keeps it in step with the state: setState and setStateTitle
 * both write the label, and stateTitle gives an empty string for a state with no title.
 */
#include "platform/ui/RefreshComponent.h"

RefreshComponent::RefreshComponent(double height, Action action, std::map<RefreshState, std::string> titles)
    : UIView(CGRectMake(0, 0, 0, height)), action_(std::move(action)), titles_(std::move(titles))
{
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    stateLabel_ = std::make_shared<UILabel>(CGRectMake(0, 0, 0, height));
    stateLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    stateLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    stateLabel_->setTextColor(UIColor::colorWithRed(90 / 255.0, 90 / 255.0, 90 / 255.0, 1));
    stateLabel_->setTextAlignment(NSTextAlignment::Center);
    addSubview(stateLabel_);
    // Runs after the label exists, since setState writes to it; the label opens on the Idle title.
    setState(RefreshState::Idle);
}

void RefreshComponent::setStateTitle(const std::string& title, RefreshState state)
{
    titles_[state] = title;
    if (state == state_)
        stateLabel_->setText(title);
}

std::string RefreshComponent::stateTitle(RefreshState state) const
{
    auto found = titles_.find(state);
    return found == titles_.end() ? std::string() : found->second;
}

void RefreshComponent::setState(RefreshState state)
{
    state_ = state;
    stateLabel_->setText(stateTitle(state));
}

void RefreshComponent::runAction()
{
    if (action_)
        action_();
}

UIScrollView* RefreshComponent::scrollView() const
{
    // Null when the component sits in no scroll view, or in a superview of another kind.
    return dynamic_cast<UIScrollView*>(superview());
}
