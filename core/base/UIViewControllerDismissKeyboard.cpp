/*
 * Puts one tap recogniser per screen on and off the screen's view as the keyboard's show and hide
 * notifications arrive, and a tap on it ends editing.
 */
#include "core/base/UIViewControllerDismissKeyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIViewController.h"

void tapAnywhereToDismissKeyboard(UIViewController& screen)
{
    screen.view()->endEditing(true);
}

void setupForDismissKeyboard(const std::shared_ptr<UIViewController>& screen)
{
    // The recogniser and both observers hold the screen weakly, so they do not keep it alive, and
    // each step does nothing once the screen is gone.
    std::weak_ptr<UIViewController> weakScreen = screen;
    auto tap = std::make_shared<UITapGestureRecognizer>([weakScreen](UIGestureRecognizer*) {
        if (auto strongScreen = weakScreen.lock())
            tapAnywhereToDismissKeyboard(*strongScreen);
    });
    auto& center = NotificationCenter::defaultCenter();
    // Both observers capture the same recogniser, so hide removes exactly what show added.
    center.addObserver(screen, UIKeyboardWillShowNotification, [weakScreen, tap](const Notification&) {
        auto strongScreen = weakScreen.lock();
        if (!strongScreen)
            return;
        auto view = strongScreen->view();
        // A second show without a hide in between must not stack a second recogniser.
        view->removeGestureRecognizer(tap.get());
        view->addGestureRecognizer(tap);
    });
    center.addObserver(screen, UIKeyboardWillHideNotification, [weakScreen, tap](const Notification&) {
        if (auto strongScreen = weakScreen.lock())
            strongScreen->view()->removeGestureRecognizer(tap.get());
    });
}
