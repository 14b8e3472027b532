#pragma once

// A gesture recogniser attached to a view: when the simulated user's touch on the view (or on a
// subview that does not take the touch itself) makes the gesture, the recogniser's actions run with
// the recogniser in the gesture's state. Subclasses say which gesture: tap, long press, edge swipe.
//
// Ownership: the view it is added to owns it; its view is a non-owning pointer cleared on removal.
// The actions are std::functions; what they capture they keep alive (capture screens weakly, as a
// target is held weakly on the phone). Main thread only.

#include "platform/ui/UIGeometry.h"

#include <functional>
#include <vector>

class UIView;

enum class UIGestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

class UIGestureRecognizer {
public:
    using Action = std::function<void(UIGestureRecognizer*)>;

    // Creation and lifetime
    explicit UIGestureRecognizer(Action action = {});
    virtual ~UIGestureRecognizer() = default;
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(Action action);

    // State
    UIView* view() const { return view_; }
    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Whether the hit view's touch is cancelled once this recogniser recognises (default true).
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    CGPoint locationInView(const UIView* view) const;

    // Delivery (the simulated user): enters `state` at `locationInWindow` and runs the actions.
    void recognize(UIGestureRecognizerState state, CGPoint locationInWindow);

    // "tap", "long press (0.5 s)", ...
    virtual std::string kindDescription() const { return "gesture"; }

private:
    friend class UIView;
    UIView* view_ = nullptr;
    std::vector<Action> actions_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    CGPoint location_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    long numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(long taps) { taps_ = taps; }
    std::string kindDescription() const override { return "tap"; }

private:
    long taps_ = 1;
};

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    std::string kindDescription() const override;

private:
    double minimumPressDuration_ = 0.5;
};

// The navigation controller's swipe from the left edge that goes back.
class UIScreenEdgePanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    std::string kindDescription() const override { return "edge swipe"; }
};
