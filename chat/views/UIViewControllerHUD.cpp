/*
 * Shows a screen's kept overlay and its short hints. showHudInView puts the kept overlay on a view
 * and stores it, replacing the previous one. Every hint goes through presentHint, which puts a
 * text-only overlay on the app delegate's window; it lets touches through and removes itself after
 * 2 seconds. presentHint also records the overlay weakly so dismissHints can find those still
 * standing.
 */
#include "chat/views/UIViewControllerHUD.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <utility>

namespace {

constexpr double kHintSeconds = 2.0;
constexpr double kHintMargin = 10;

// Hints sit lower on the small 568-point screen than on the others.
double hintYOffset()
{
    return UIScreen::mainScreen().bounds().height() == 568 ? 200 : 150;
}

} // namespace

void UIViewControllerHUD::showHudInView(UIView* view, const std::string& hint)
{
    // A null view shows nothing and leaves HUD_ as it was.
    if (!view)
        return;
    auto overlay = ProgressOverlay::create(view);
    overlay->setTitleText(hint);
    view->addSubview(overlay);
    overlay->present(true);
    HUD_ = overlay;
}

void UIViewControllerHUD::hideHud()
{
    if (HUD_)
        HUD_->dismiss(true);
}

void UIViewControllerHUD::showHint(const std::string& hint)
{
    presentHint(hint);
}

void UIViewControllerHUD::showFailureHint(const std::string& hint, const std::string& reason)
{
    presentHint(withReason(hint, reason));
}

std::string UIViewControllerHUD::withReason(const std::string& hint, const std::string& reason)
{
    // For example, "Failed" with reason "timeout" gives "Failed（timeout）", using full-width
    // parentheses.
    return reason.empty() ? hint : hint + "（" + reason + "）";
}

void UIViewControllerHUD::showHintYOffset(const std::string& hint, double yOffset)
{
    if (auto overlay = presentHint(hint))
        overlay->setYOffset(overlay->yOffset() + yOffset);
}

void UIViewControllerHUD::showReplacingHintYOffset(const std::string& hint, double yOffset)
{
    if (auto showing = replacingHint_.lock())
        showing->dismiss(false);
    auto overlay = presentHint(hint);
    // When nothing is shown, replacingHint_ becomes empty, so the next call has nothing to
    // dismiss.
    if (overlay)
        overlay->setYOffset(overlay->yOffset() + yOffset);
    replacingHint_ = overlay;
}

void UIViewControllerHUD::dismissHints()
{
    // The list is emptied before any dismissal, so the loop walks a list that nothing can change.
    for (const auto& standing : std::exchange(standingHints_, {})) {
        if (auto overlay = standing.lock())
            overlay->dismiss(false);
    }
}

std::shared_ptr<ProgressOverlay> UIViewControllerHUD::presentHint(const std::string& hint)
{
    if (!canShowHints())
        return nullptr;
    auto delegate = UIApplication::sharedApplication().delegate();
    // With no delegate the window is null; if showOn then gives no overlay, the hint is dropped.
    auto window = delegate ? delegate->window() : nullptr;
    auto overlay = ProgressOverlay::showOn(window.get(), true);
    if (!overlay)
        return nullptr;
    overlay->setUserInteractionEnabled(false);
    overlay->setMode(OverlayMode::TextOnly);
    overlay->setTitleText(hint);
    overlay->setMargin(kHintMargin);
    // This sets the base offset; the YOffset variants add theirs on top. On a 568-point screen, an
    // added 30 gives 230.
    overlay->setYOffset(hintYOffset());
    overlay->setRemoveOnHide(true);
    overlay->dismissAfter(kHintSeconds, true);
    // Hints that have already left are pruned first, so the list does not grow with every hint.
    std::erase_if(standingHints_, [](const auto& standing) { return standing.expired(); });
    standingHints_.push_back(overlay);
    return overlay;
}
