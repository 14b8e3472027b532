#pragma once

// The responder chain: views and view controllers (and the application's delegate) are responders.
// Touches that a responder does not handle go to its next responder: a view's next responder is the
// view controller whose root view it is, else its superview; a controller's is its view's superview.
//
// Router events: a view reports a tap as a named event with a dictionary of details
// (routerEventWithName); each responder passes it to its next responder unless it acts on it, so the
// event climbs from a bubble through its cell and table to the screen that dispatches on its name.
//
// One responder at a time is the first responder (the text input that owns the keyboard, or a cell
// that shows the edit menu). Responders live in std::shared_ptr; the chain holds no ownership.
// Main thread only.

#include "platform/foundation/Value.h"

#include <memory>
#include <string>

struct UITouch;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    UIResponder() = default;
    virtual ~UIResponder();
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;

    // Responder chain
    virtual UIResponder* nextResponder() const { return nullptr; }

    // Router events; by default passed on to the next responder, and dropped at the end of the chain.
    virtual void routerEventWithName(const std::string& name, const Value& userInfo);

    // First responder
    virtual bool canBecomeFirstResponder() const { return false; }
    // Whether the keyboard types into this responder (text inputs).
    virtual bool takesKeyboardInput() const { return false; }
    // Takes the status from the current first responder, which must agree to resign.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static UIResponder* currentFirstResponder();
    // True while the first responder resigns because another text input takes over: the keyboard
    // then stays up for it. A responder that takes no typing (a held chat row) takes the keyboard
    // down with the text input it replaces.
    static bool isFirstResponderChanging();

    // Touches; by default passed on to the next responder.
    virtual void touchesBegan(const UITouch& touch);
    virtual void touchesEnded(const UITouch& touch);
    virtual void touchesCancelled(const UITouch& touch);

    // The dynamic class name ("HomePageViewController"), as text trees print it.
    std::string className() const;

    // This responder as a shared pointer of the wanted type, or null.
    template <typename T> std::shared_ptr<T> sharedAs() { return std::dynamic_pointer_cast<T>(weak_from_this().lock()); }
};
