#include "platform/ui/SimulatedUser.h"

#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The recogniser that gets a touch on `hit`: the first fitting one from the hit view up to the
// window. A control keeps single-tap recognisers of its superviews from firing.
std::shared_ptr<UIGestureRecognizer> recognizerFor(UIView* hit, double seconds)
{
    bool hitIsControl = dynamic_cast<UIControl*>(hit) != nullptr;
    for (UIView* v = hit; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (!recognizer->isEnabled())
                continue;
            if (auto* press = dynamic_cast<UILongPressGestureRecognizer*>(recognizer.get())) {
                if (seconds >= press->minimumPressDuration())
                    return recognizer;
                continue;
            }
            if (dynamic_cast<UITapGestureRecognizer*>(recognizer.get())) {
                if (seconds < 0.5 && !(hitIsControl && v != hit))
                    return recognizer;
            }
        }
    }
    return nullptr;
}

// The frontmost visible view that shows `text`, searching back to front so the last match wins.
void findText(UIView* view, const std::string& text, UIView*& found)
{
    if (view->isHidden() || view->alpha() <= 0.01)
        return;
    if (view->displayText() == text && view->isVisibleOnScreen())
        found = view;
    for (const auto& child : view->subviews())
        findText(child.get(), text, found);
}

// The part of a view that a finger can reach: inside the view and inside each of its superviews,
// since a touch outside a superview never reaches its subviews.
CGRect touchableRect(const UIView* view)
{
    CGRect rect = view->convertRectToView(view->bounds(), nullptr);
    for (const UIView* v = view->superview(); v; v = v->superview())
        rect = rect.intersection(v->convertRectToView(v->bounds(), nullptr));
    return rect;
}

// `clip` is the part of the window that the clipping superviews leave visible.
void appendSeen(const UIView* view, CGRect clip, std::string& out, int depth)
{
    if (view->isHidden() || view->alpha() <= 0.01)
        return;
    CGRect inWindow = view->convertRectToView(view->bounds(), nullptr);
    if (view->superview() && !inWindow.intersects(clip))
        return;
    if (view->clipsToBounds())
        clip = clip.intersection(inWindow);
    std::string line = view->seenText();
    int childDepth = depth;
    if (!line.empty()) {
        out.append(size_t(depth) * 2, ' ');
        out += line;
        out += '\n';
        childDepth = depth + 1;
    } else if (std::string image = view->displayImageName(); !image.empty()) {
        out.append(size_t(depth) * 2, ' ');
        out += "[" + image + "]\n";
    }
    if (!view->seenIncludesSubviews())
        return;
    for (const auto& child : view->subviews())
        appendSeen(child.get(), clip, out, childDepth);
}

// Whether `view`, or a view inside it, fills the whole window with an opaque colour: what lies under
// it (the screens a full-screen presentation covers) cannot be seen.
bool coversWindow(const UIView& view, const CGRect& windowBounds)
{
    if (view.isHidden() || view.alpha() < 1)
        return false;
    CGRect shown = view.convertRectToView(view.bounds(), nullptr);
    if (shown.minX() > windowBounds.minX() || shown.minY() > windowBounds.minY() || shown.maxX() < windowBounds.maxX() ||
        shown.maxY() < windowBounds.maxY())
        return false;
    if (view.backgroundColor().alpha >= 1)
        return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [&](const auto& child) { return coversWindow(*child, windowBounds); });
}

} // namespace

// Touches

std::shared_ptr<UIView> SimulatedUser::touch(CGPoint point, double seconds)
{
    UIWindow* win = window();
    if (!win || win->isHidden())
        return nullptr;
    win->layoutIfNeeded();
    // A touch anywhere but on the edit menu closes it; a press may open it again.
    UIMenuController::sharedMenuController().setMenuVisible(false);
    UIView* hit = win->hitTest(win->convertPointFromView(point, nullptr));
    if (!hit)
        return nullptr;
    auto keepHit = hit->sharedAs<UIView>();
    UITouch touch{point, hit, seconds};
    auto recognizer = recognizerFor(hit, seconds);
    hit->touchesBegan(touch);
    if (!recognizer) {
        hit->touchesEnded(touch);
        return keepHit;
    }
    bool press = dynamic_cast<UILongPressGestureRecognizer*>(recognizer.get()) != nullptr;
    if (press)
        recognizer->recognize(UIGestureRecognizerState::Began, point);
    recognizer->recognize(UIGestureRecognizerState::Ended, point);
    if (recognizer->cancelsTouchesInView())
        hit->touchesCancelled(touch);
    else
        hit->touchesEnded(touch);
    return keepHit;
}

std::shared_ptr<UIView> SimulatedUser::tapAt(CGPoint pointInWindow)
{
    return touch(pointInWindow, 0.1);
}

std::shared_ptr<UIView> SimulatedUser::longPressAt(CGPoint pointInWindow, double seconds)
{
    return touch(pointInWindow, seconds);
}

bool SimulatedUser::reached(UIView* hit, const UIView* meant) const
{
    // A view that takes no touches itself (a label) is reached when the touch lands on a view it is in,
    // or on one beside it in the same container (the background a bubble draws under its label).
    if (!hit || !meant)
        return false;
    if (hit->isDescendantOfView(meant))
        return true;
    if (meant->isUserInteractionEnabled())
        return false;
    return meant->isDescendantOfView(hit) || (meant->superview() && hit->isDescendantOfView(meant->superview()));
}

bool SimulatedUser::tap(const UIView* view)
{
    return longPress(view, 0.1);
}

bool SimulatedUser::longPress(const UIView* view, double seconds)
{
    if (!view || !window() || view->window() != window() || !view->isVisibleOnScreen())
        return false;
    window()->layoutIfNeeded();
    CGRect shown = touchableRect(view);
    if (shown.isEmpty())
        return false;
    // Both stay alive for the comparison, also when the touch takes them away (an alert's button).
    auto meant = const_cast<UIView*>(view)->sharedAs<UIView>();
    auto hit = touch(shown.center(), seconds);
    return reached(hit.get(), view);
}

bool SimulatedUser::tapText(const std::string& text)
{
    UIWindow* win = window();
    if (!win)
        return false;
    win->layoutIfNeeded();
    UIView* found = nullptr;
    findText(win, text, found);
    if (found)
        return tap(found);
    if (auto* tabs = visibleTabBarController()) {
        const auto& items = tabs->tabBar().items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]->title() == text)
                return selectTab(long(i));
        }
    }
    return false;
}

// Bars and tabs

bool SimulatedUser::selectTab(long index)
{
    auto* tabs = visibleTabBarController();
    if (!tabs || tabs->tabBar().isHidden())
        return false;
    UITabBar& bar = tabs->tabBar();
    long count = long(bar.items().size());
    if (index < 0 || index >= count)
        return false;
    double width = bar.bounds().width() / double(count);
    CGPoint inBar{width * (double(index) + 0.5), bar.bounds().height() * 0.75};
    return reached(tapAt(bar.convertPointToView(inBar, nullptr)).get(), &bar) && tabs->selectedIndex() == index;
}

bool SimulatedUser::tapBack()
{
    auto* navigation = visibleNavigationController();
    if (!navigation || navigation->isNavigationBarHidden())
        return false;
    UINavigationBar& bar = navigation->navigationBar();
    bar.layoutIfNeeded();
    if (auto* back = bar.backButton())
        return tap(back);
    return tapLeftBarItem(0);
}

bool SimulatedUser::tapBarItem(bool right, long index)
{
    auto* navigation = visibleNavigationController();
    if (!navigation || navigation->isNavigationBarHidden())
        return false;
    UINavigationBar& bar = navigation->navigationBar();
    bar.layoutIfNeeded();
    auto views = right ? bar.rightItemViews() : bar.leftItemViews();
    if (index < 0 || index >= long(views.size()))
        return false;
    return tap(views[size_t(index)]);
}

bool SimulatedUser::tapLeftBarItem(long index)
{
    return tapBarItem(false, index);
}

bool SimulatedUser::tapRightBarItem(long index)
{
    return tapBarItem(true, index);
}

bool SimulatedUser::swipeBack()
{
    auto* navigation = visibleNavigationController();
    if (!navigation || navigation->viewControllers().size() < 2)
        return false;
    UIGestureRecognizer& gesture = navigation->interactivePopGestureRecognizer();
    if (!gesture.isEnabled())
        return false;
    gesture.recognize(UIGestureRecognizerState::Began, {1, 300});
    gesture.recognize(UIGestureRecognizerState::Ended, {200, 300});
    return true;
}

// Scrolling

namespace {

// A drag this long at the most: far beyond any content, it only stops a goal that keeps moving away.
constexpr int kMostDragSteps = 100000;

// The next offset of a finger on its way from `from` to `to`, having set out from `start`: the next
// whole point along the longer axis (the other axis in proportion), or `to` when no whole point lies
// before it. More than a screen (`screen` points) from both ends of its way it moves a screen at a
// time instead.
CGPoint nextStep(CGPoint from, CGPoint to, CGPoint start, double screen)
{
    double dx = to.x - from.x, dy = to.y - from.y;
    bool alongX = std::fabs(dx) >= std::fabs(dy);
    double at = alongX ? from.x : from.y;
    double distance = alongX ? dx : dy;
    double travelled = std::fabs(at - (alongX ? start.x : start.y));
    double next = distance > 0 ? std::floor(at) + 1 : std::ceil(at) - 1;
    if (travelled >= screen && std::fabs(distance) >= 2 * screen)
        next = at + (distance > 0 ? screen : -screen);
    double fraction = (next - at) / distance;
    if (!(fraction < 1))
        return to;
    return {from.x + dx * fraction, from.y + dy * fraction};
}

} // namespace

// A finger passes through every offset within a screen of either end of its way, so the scroll
// callbacks see them all: the bands that rules follow lie at the content's edges (the home page's
// inset, the pull that refreshes, the footer that loads more), and a rule would miss a band it jumps
// over. Further from both ends it moves a screen at a time, so that every screen of the content
// still comes into view while a drag over a long list costs what it shows, not its length in points.
// The goal is asked again at every step: the edges it is measured from may move during the drag.
// Where the content does not bounce it stays at its edge while the finger goes on.
void SimulatedUser::drag(UIScrollView* scrollView, const std::function<CGPoint()>& goal)
{
    if (!scrollView)
        return;
    auto keep = scrollView->sharedAs<UIScrollView>();
    scrollView->beginDragging();
    const CGPoint start = scrollView->contentOffset();
    CGPoint finger = start;
    for (int step = 0; step < kMostDragSteps && scrollView->isDragging(); ++step) {
        CGPoint to = goal();
        if (finger.x == to.x && finger.y == to.y)
            break;
        bool alongX = std::fabs(to.x - finger.x) >= std::fabs(to.y - finger.y);
        double screen = std::max(1.0, alongX ? scrollView->bounds().width() : scrollView->bounds().height());
        finger = nextStep(finger, to, start, screen);
        scrollView->dragTo(finger);
    }
    scrollView->endDragging();
}

void SimulatedUser::scroll(UIScrollView* scrollView, CGPoint offset)
{
    drag(scrollView, [offset] { return offset; });
}

void SimulatedUser::pullDown(UIScrollView* scrollView, double distance)
{
    if (!scrollView)
        return;
    double x = scrollView->contentOffset().x;
    drag(scrollView, [scrollView, x, distance] { return CGPoint{x, scrollView->minimumContentOffset().y - distance}; });
}

void SimulatedUser::scrollToEnd(UIScrollView* scrollView, double beyond)
{
    if (!scrollView)
        return;
    double x = scrollView->contentOffset().x;
    drag(scrollView, [scrollView, x, beyond] { return CGPoint{x, scrollView->maximumContentOffset().y + beyond}; });
}

// Typing

bool SimulatedUser::typeText(const std::string& text)
{
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (auto* field = dynamic_cast<UITextField*>(responder))
        return field->insertText(text);
    if (auto* view = dynamic_cast<UITextView*>(responder))
        return view->insertText(text);
    return false;
}

bool SimulatedUser::deleteBackward()
{
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (auto* field = dynamic_cast<UITextField*>(responder))
        return field->deleteBackward();
    if (auto* view = dynamic_cast<UITextView*>(responder))
        return view->deleteBackward();
    return false;
}

bool SimulatedUser::pressSend()
{
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (auto* field = dynamic_cast<UITextField*>(responder)) {
        field->pressReturnKey();
        return true;
    }
    if (auto* view = dynamic_cast<UITextView*>(responder)) {
        // A return key that enables itself automatically is off while there is no text.
        if (view->enablesReturnKeyAutomatically() && view->text().empty())
            return false;
        view->insertText("\n");
        return true;
    }
    return false;
}

void SimulatedUser::showKeyboard(double height)
{
    UIKeyboard::shared().show(height);
}

void SimulatedUser::hideKeyboard()
{
    UIKeyboard::shared().hide();
}

// Alerts and menus

UIView* SimulatedUser::frontAlertView() const
{
    UIWindow* win = window();
    if (!win)
        return nullptr;
    const auto& views = win->subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        UIView* view = it->get();
        if (view->isHidden())
            continue;
        if (dynamic_cast<UIAlertView*>(view) || dynamic_cast<UIAlertController*>(view->viewController()))
            return view;
    }
    return nullptr;
}

bool SimulatedUser::chooseAlertAction(const std::string& title)
{
    UIView* alert = frontAlertView();
    if (!alert)
        return false;
    window()->layoutIfNeeded();
    UIView* found = nullptr;
    findText(alert, title, found);
    return found && tap(found);
}

bool SimulatedUser::chooseMenuItem(const std::string& title)
{
    return UIMenuController::sharedMenuController().chooseItem(title);
}

// The application

void SimulatedUser::sendAppToBackground()
{
    UIApplication::sharedApplication().enterBackground();
}

void SimulatedUser::bringAppToForeground()
{
    UIApplication::sharedApplication().enterForeground();
}

// Reading the screen

UIWindow* SimulatedUser::window() const
{
    return UIWindow::keyWindow();
}

UIViewController* SimulatedUser::visibleViewController() const
{
    UIWindow* win = window();
    return win ? win->visibleViewController() : nullptr;
}

UINavigationController* SimulatedUser::visibleNavigationController() const
{
    // The innermost navigation controller on the way to the screen shown.
    UIViewController* visible = visibleViewController();
    if (auto* navigation = dynamic_cast<UINavigationController*>(visible))
        return navigation;
    return visible ? visible->navigationController() : nullptr;
}

UITabBarController* SimulatedUser::visibleTabBarController() const
{
    UIViewController* visible = visibleViewController();
    if (auto* tabs = dynamic_cast<UITabBarController*>(visible))
        return tabs;
    return visible ? visible->tabBarController() : nullptr;
}

std::string SimulatedUser::screenTree() const
{
    UIWindow* win = window();
    if (!win)
        return "no key window\n";
    win->layoutIfNeeded();
    std::string out = "controllers:\n";
    if (auto root = win->rootViewController()) {
        std::string tree = root->treeDescription();
        out += tree;
    }
    out += "views:\n";
    out += win->treeDescription();
    return out;
}

std::string SimulatedUser::screenText() const
{
    UIWindow* win = window();
    if (!win || win->isHidden())
        return {};
    win->layoutIfNeeded();
    std::string out;
    // The window's layers from the frontmost one that covers it all: the screens a full-screen
    // presentation hides are not seen.
    const auto& layers = win->subviews();
    size_t firstSeen = 0;
    for (size_t i = layers.size(); i-- > 0;) {
        if (coversWindow(*layers[i], win->bounds())) {
            firstSeen = i;
            break;
        }
    }
    for (size_t i = firstSeen; i < layers.size(); ++i)
        appendSeen(layers[i].get(), win->bounds(), out, 0);
    if (std::string menu = UIMenuController::sharedMenuController().seenText(); !menu.empty())
        out += menu + "\n";
    if (UIKeyboard::shared().isVisible())
        out += "keyboard (" + std::to_string(long(UIKeyboard::shared().height())) + " points)\n";
    return out;
}

bool SimulatedUser::sees(const std::string& text) const
{
    return !text.empty() && screenText().find(text) != std::string::npos;
}
