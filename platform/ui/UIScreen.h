#pragma once

// The phone's screen: 375 x 667 points at scale 2 unless a test or the program sets another size.
// One shared object; main thread only.

#include "platform/ui/UIGeometry.h"

class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect bounds) { bounds_ = bounds; }  // for tests and the program
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

private:
    UIScreen() = default;
    CGRect bounds_ = CGRectMake(0, 0, 375, 667);
    double scale_ = 2;
};
