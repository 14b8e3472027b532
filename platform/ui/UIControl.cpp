/*
 * Keeps targets, each holding an action and a mask of events, and turns touches into those events.
 * A touch down highlights the control and sends TouchDown. Ending or cancelling a touch clears the
 * highlight, then sends TouchUpInside, TouchUpOutside or TouchCancel. state() combines the three
 * flags into UIControlState bits.
 */
#include "platform/ui/UIControl.h"

#include "platform/ui/UITouch.h"

UIControl::UIControl(CGRect frame) : UIView(frame) {}

void UIControl::addTarget(const void* target, Action action, unsigned events)
{
    // An entry with no callable or no events could never run, so it is not stored.
    if (!action || events == 0)
        return;
    targets_.push_back({target, std::move(action), events});
}

void UIControl::removeTarget(const void* target, unsigned events)
{
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (target && it->target != target) {
            ++it;
            continue;
        }
        // Clears only the given bits and drops an entry once none remain. For example, a target
        // added for down|up-inside and then removed for down stays listed for up-inside.
        it->events &= ~events;
        it = it->events == 0 ? targets_.erase(it) : it + 1;
    }
}

void UIControl::sendActionsForControlEvents(unsigned events)
{
    // Keep the control alive and the list stable while actions run: an action may remove the control
    // or change its targets.
    auto keep = weak_from_this().lock();
    auto targets = targets_;
    for (auto& t : targets) {
        if (t.events & events)
            t.action(this);
    }
}

bool UIControl::hasActionsForControlEvents(unsigned events) const
{
    for (const auto& t : targets_) {
        if (t.events & events)
            return true;
    }
    return false;
}

unsigned UIControl::state() const
{
    unsigned s = UIControlStateNormal;
    if (highlighted_)
        s |= UIControlStateHighlighted;
    if (!enabled_)
        s |= UIControlStateDisabled;
    if (selected_)
        s |= UIControlStateSelected;
    return s;
}

UIView* UIControl::hitTest(CGPoint point)
{
    if (!enabled_)
        return nullptr;
    return UIView::hitTest(point);
}

void UIControl::touchesBegan(const UITouch&)
{
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesEnded(const UITouch& touch)
{
    setHighlighted(false);
    bool inside = bounds().contains(touch.locationInView(this));
    // The highlight is already off when actions run. A touch ending exactly on the right or bottom
    // edge counts as outside.
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouch&)
{
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

void UIControl::descriptionExtras(std::vector<std::string>& extras) const
{
    if (!enabled_)
        extras.push_back("disabled");
    if (selected_)
        extras.push_back("selected");
}
