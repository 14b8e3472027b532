#pragma once

// What the emoji grid (FacialView) reports. Every callback is optional: the defaults do nothing.
// Called on the main thread.

#include <string>

class FacialViewDelegate {
public:
    virtual ~FacialViewDelegate() = default;

    // A face key was tapped; `face` is its face.
    virtual void selectedFacialView(const std::string& face) { (void)face; }
    // The delete key was tapped; the grid passes no text ("").
    virtual void deleteSelected(const std::string& text) { (void)text; }
    // The send key was tapped.
    virtual void sendFace() {}
};
