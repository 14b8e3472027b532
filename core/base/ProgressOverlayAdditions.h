#pragma once

// Short-lived overlays that the app adds to ProgressOverlay: an icon with a text (the error and
// success icons of the overlay's icon bundle) and a dimming spinner with a text, each hidden after
// 0.7 seconds. Without a view they go over the key window.
//
// Main thread only. The overlays belong to the view they are shown on and leave it once hidden.

#include "platform/ui/ProgressOverlay.h"

#include <memory>
#include <string>

class UIView;

class ProgressOverlayAdditions {
public:
    // `icon` is a file name in the overlay's icon bundle ("error.png").
    static void show(const std::string& text, const std::string& icon, UIView* view);
    static void showError(const std::string& text, UIView* view);
    static void showSuccess(const std::string& text, UIView* view);
    // A spinner over a dimmed background; the overlay is returned.
    static std::shared_ptr<ProgressOverlay> showMessag(const std::string& text, UIView* view);

    ProgressOverlayAdditions() = delete;
};
