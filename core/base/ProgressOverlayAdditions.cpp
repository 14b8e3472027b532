/*
 * Shows short overlays on the given view, or on the key window when none is given. show, with its
 * error and success forms, adds an icon overlay, and showMessag adds a dimming overlay. Each
 * overlay hides itself after kShowTime and is removed once hidden.
 */
#include "core/base/ProgressOverlayAdditions.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr double kShowTime = 0.7;
// The overlay's own pictures ("error.png", "success.png") live in this folder of the resources.
const char* const kIconBundle = "ProgressOverlay.bundle/";

UIView* viewOrKeyWindow(UIView* view)
{
    return view ? view : UIApplication::sharedApplication().keyWindow();
}

} // namespace

void ProgressOverlayAdditions::show(const std::string& text, const std::string& icon, UIView* view)
{
    view = viewOrKeyWindow(view);
    // With neither a view nor a key window, nothing is shown.
    if (!view)
        return;
    auto overlay = ProgressOverlay::showOn(view, true);
    overlay->setTitleText(text);
    // The icon name is appended to the bundle folder, so "error.png" loads
    // "ProgressOverlay.bundle/error.png".
    overlay->setIconView(std::make_shared<UIImageView>(UIImage::imageNamed(kIconBundle + icon)));
    overlay->setMode(OverlayMode::Icon);
    overlay->setRemoveOnHide(true);
    overlay->dismissAfter(kShowTime, true);
}

void ProgressOverlayAdditions::showError(const std::string& text, UIView* view)
{
    show(text, "error.png", view);
}

void ProgressOverlayAdditions::showSuccess(const std::string& text, UIView* view)
{
    show(text, "success.png", view);
}

std::shared_ptr<ProgressOverlay> ProgressOverlayAdditions::showMessag(const std::string& text, UIView* view)
{
    view = viewOrKeyWindow(view);
    // Returns nullptr when there is no view to show on, so callers must check the result before
    // using it.
    if (!view)
        return nullptr;
    auto overlay = ProgressOverlay::showOn(view, true);
    overlay->setTitleText(text);
    overlay->setRemoveOnHide(true);
    overlay->setDimsBackground(true);
    overlay->dismissAfter(kShowTime, true);
    return overlay;
}
