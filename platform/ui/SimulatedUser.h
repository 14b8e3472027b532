#pragma once

// SimulatedUser: a person using the phone, for tests and the `corvel` program. Every touch goes
// through the key window as on the phone: the deepest visible, enabled, interaction-enabled view
// under the finger is hit; the gesture recognisers of that view and of its superviews (deepest
// first; a control keeps single taps from its superviews' recognisers) get the gesture, and
// otherwise the hit view's touch runs (a control sends its touch-up-inside actions). What covers a
// view (an overlay, an alert) takes the touch instead of it. Every touch closes the edit menu first,
// as a touch beside it does on the phone.
//
// It also reads the screen: the controller and view trees, and a trimmed "what a person sees" text
// (bar title and buttons, visible texts, table rows, overlays, alerts, tabs).
//
// Holds no state of its own; main thread only.

#include "platform/ui/UIGeometry.h"

#include <functional>
#include <memory>
#include <string>

class UINavigationController;
class UIScrollView;
class UITabBarController;
class UIView;
class UIViewController;
class UIWindow;

class SimulatedUser {
public:
    // Touches. Each returns whether the touch reached the view meant, or the view it lies in when it
    // takes no touches itself (false when nothing was hit, the view is hidden or out of the window,
    // or something covers it).
    // The view that was hit (kept alive even when the touch took it away), or null.
    std::shared_ptr<UIView> tapAt(CGPoint pointInWindow);
    bool tap(const UIView* view);
    // Taps the frontmost visible view that shows exactly `text` (a label, a button title), or the tab
    // of that title.
    bool tapText(const std::string& text);
    std::shared_ptr<UIView> longPressAt(CGPoint pointInWindow, double seconds = 1.0);
    bool longPress(const UIView* view, double seconds = 1.0);

    // Bars and tabs of the screen shown. selectTab touches the tab and says whether it is selected.
    bool selectTab(long index);
    bool tapBack();  // the bar's back button, or else its first left item
    bool tapLeftBarItem(long index = 0);
    bool tapRightBarItem(long index = 0);
    bool swipeBack();  // the edge swipe; false when it is switched off or there is nothing to go back to

    // Scrolling: a drag from the present offset to `offset` that lets go there. A drag passes
    // through every whole-point offset within a screen of either end of its way, and a screen at a
    // time further from both, telling each to the scroll view's delegate and observers.
    void scroll(UIScrollView* scrollView, CGPoint offset);
    // Pulls the content down by `distance` points past its top edge (where it is when reached) and
    // lets go.
    void pullDown(UIScrollView* scrollView, double distance);
    // Drags to the end of the content and `beyond` points further, then lets go.
    void scrollToEnd(UIScrollView* scrollView, double beyond = 0);

    // Typing into the first responder (a text field or text view); false when there is none or its
    // delegate refuses. pressSend is the keyboard's return key (Send): a text field asks its delegate's
    // textFieldShouldReturn, a text view types a line feed (false when its key is off for an empty text).
    bool typeText(const std::string& text);
    bool deleteBackward();
    bool pressSend();
    // The keyboard without a text input (a height of 0: the default height).
    void showKeyboard(double height = 0);
    void hideKeyboard();

    // Alerts and the edit menu: chooses by title, touching the alert's button; false when no alert or
    // menu shows one of that title.
    bool chooseAlertAction(const std::string& title);
    bool chooseMenuItem(const std::string& title);

    // The application
    void sendAppToBackground();
    void bringAppToForeground();

    // Reading the screen
    UIWindow* window() const;
    UIViewController* visibleViewController() const;
    UINavigationController* visibleNavigationController() const;
    UITabBarController* visibleTabBarController() const;
    // The controllers, then the views of the key window, as indented text trees.
    std::string screenTree() const;
    // What a person sees, one line per item, indented by nesting; the edit menu and the keyboard
    // follow at the end when shown.
    std::string screenText() const;
    // Whether `text` is among the texts a person sees.
    bool sees(const std::string& text) const;

private:
    std::shared_ptr<UIView> touch(CGPoint point, double seconds);
    void drag(UIScrollView* scrollView, const std::function<CGPoint()>& goal);
    bool tapBarItem(bool right, long index);
    UIView* frontAlertView() const;
    bool reached(UIView* hit, const UIView* meant) const;
};
