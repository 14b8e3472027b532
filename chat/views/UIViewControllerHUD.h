#pragma once

// UIViewControllerHUD: the hint overlays of the chat screens, mixed into a screen class: a kept
// spinner-less overlay with a text over one view (showHudInView / hideHud), and short text hints over
// the whole window that let touches through and go away by themselves after 2 seconds (showHint).
//
// Ownership: the screen holds its kept overlay (replaced by the next showHudInView); the view it is
// added to holds it too. Hints are held only by the window until they leave it (the replacing hint
// is watched weakly, as are the hints still standing). A screen that has gone shows no hints: those
// standing go with it (dismissHints) and later ones are not shown (canShowHints). Main thread only.

#include "platform/ui/ProgressOverlay.h"

#include <memory>
#include <string>
#include <vector>

class UIView;

class UIViewControllerHUD {
public:
    UIViewControllerHUD() = default;
    virtual ~UIViewControllerHUD() = default;
    UIViewControllerHUD(const UIViewControllerHUD&) = delete;
    UIViewControllerHUD& operator=(const UIViewControllerHUD&) = delete;

    void showHudInView(UIView* view, const std::string& hint);
    // Hides the kept overlay; the screen still holds it.
    void hideHud();
    const std::shared_ptr<ProgressOverlay>& HUD() const { return HUD_; }

    void showHint(const std::string& hint);
    // As showHint, with why it failed after it when the failure says: withReason's text.
    void showFailureHint(const std::string& hint, const std::string& reason);
    // "图片下载失败（the disk is full）"; the hint alone without a reason.
    static std::string withReason(const std::string& hint, const std::string& reason);
    // As showHint, moved down by `yOffset` more.
    void showHintYOffset(const std::string& hint, double yOffset);
    // As showHintYOffset, one at a time: the hint this showed last goes at once if it still stands, so
    // a stream of them (people coming and going in a busy room) never piles up.
    void showReplacingHintYOffset(const std::string& hint, double yOffset);
    // Takes away the hints this showed that still stand.
    void dismissHints();

protected:
    // Whether the screen is there to show hints; a screen that has gone answers false.
    virtual bool canShowHints() { return true; }

private:
    std::shared_ptr<ProgressOverlay> presentHint(const std::string& hint);

    std::shared_ptr<ProgressOverlay> HUD_;
    std::weak_ptr<ProgressOverlay> replacingHint_;
    std::vector<std::weak_ptr<ProgressOverlay>> standingHints_;
};
