/*
 * Stores the recogniser's actions and, when the simulated user delivers a gesture, records its
 * state and window location and then runs each action with the recogniser. Empty actions are
 * dropped when added.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include "platform/ui/UIView.h"

#include <cstdio>

UIGestureRecognizer::UIGestureRecognizer(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

void UIGestureRecognizer::addTarget(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const
{
    // A null view gives the stored window point unchanged; otherwise the point is converted from
    // window coordinates into that view's.
    if (!view)
        return location_;
    return view->convertPointFromView(location_, nullptr);
}

void UIGestureRecognizer::recognize(UIGestureRecognizerState state, CGPoint locationInWindow)
{
    state_ = state;
    location_ = locationInWindow;
    // Copied: an action may add targets or remove this recogniser from its view.
    auto actions = actions_;
    for (auto& action : actions)
        action(this);
}

std::string UILongPressGestureRecognizer::kindDescription() const
{
    char text[48];
    std::snprintf(text, sizeof text, "long press (%g s)", minimumPressDuration_);
    return text;
}
