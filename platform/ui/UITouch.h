#pragma once

// One finger's touch as the simulated user delivers it: where it landed in window coordinates, the
// view that was hit, and how long the finger stayed down.

#include "platform/ui/UIGeometry.h"

class UIView;

struct UITouch {
    CGPoint locationInWindow;
    UIView* view = nullptr;  // the hit view; not owned
    double duration = 0.1;   // seconds between finger down and finger up

    // The touch point in the coordinates of `view` (the window's when null).
    CGPoint locationInView(const UIView* view) const;
};
