#pragma once

// A responder (a view, a cell, a screen) carried inside a Value, so that a router event's user info
// can name the view that raised it (a resend event carries its cell).
//
// Holds the responder strongly for as long as the value lives. Main thread only, as responders.

#include "platform/foundation/Value.h"
#include "platform/ui/UIResponder.h"

#include <memory>

class ResponderObject : public AppObject {
public:
    explicit ResponderObject(std::shared_ptr<UIResponder> responder) : responder_(std::move(responder)) {}

    const std::shared_ptr<UIResponder>& responder() const { return responder_; }
    template <typename T> std::shared_ptr<T> responderAs() const { return std::dynamic_pointer_cast<T>(responder_); }

private:
    std::shared_ptr<UIResponder> responder_;
};
