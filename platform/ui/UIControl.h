#pragma once

// UIControl: a view that sends actions for control events (touch-up-inside, value changed, editing)
// to the targets added for them, and has a state (normal, highlighted, disabled, selected).
//
// A target is an identity (compared, never owned or called) plus an action; the action is a
// std::function that should capture its screen weakly, as the phone holds targets weakly.
// Ownership and thread as for every view.

#include "platform/ui/UIView.h"

#include <functional>
#include <vector>

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x0FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum class UIControlContentHorizontalAlignment { Center, Left, Right, Fill };

class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl* sender)>;

    explicit UIControl(CGRect frame = {});

    // Targets and actions
    void addTarget(const void* target, Action action, unsigned events);
    // Removes the target's actions for the events (every target's when `target` is null).
    void removeTarget(const void* target, unsigned events);
    // Runs, in the order added, every action registered for any of `events`.
    void sendActionsForControlEvents(unsigned events);
    bool hasActionsForControlEvents(unsigned events) const;

    // State
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    unsigned state() const;
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { horizontalAlignment_ = a; }

    // A disabled control takes no touches.
    UIView* hitTest(CGPoint point) override;
    void touchesBegan(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    struct Target {
        const void* target;
        Action action;
        unsigned events;
    };
    std::vector<Target> targets_;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::Center;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};
