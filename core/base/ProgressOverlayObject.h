#pragma once

// A ProgressOverlay carried inside a Value, so that an overlay can be kept in a dictionary (the
// app-wide text overlay of CommonFunction::createTipsPanel is kept under "hud").
//
// Holds the overlay strongly. Main thread only, as the overlay.

#include "platform/foundation/Value.h"
#include "platform/ui/ProgressOverlay.h"

#include <memory>

class ProgressOverlayObject : public AppObject {
public:
    explicit ProgressOverlayObject(std::shared_ptr<ProgressOverlay> overlay) : overlay_(std::move(overlay)) {}

    const std::shared_ptr<ProgressOverlay>& overlay() const { return overlay_; }

private:
    std::shared_ptr<ProgressOverlay> overlay_;
};
