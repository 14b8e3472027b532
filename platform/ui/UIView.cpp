/*
 * Provides the base view: a frame, a bounds origin, owning subview pointers with a raw superview
 * back-pointer, and point conversion through the chain of frames and bounds origins up to the
 * window. Adding, inserting and removing subviews go through attach and detach, which run the move
 * hooks and notify a moved subtree when its window changes. Layout is deferred: setNeedsLayout
 * marks a view and schedules one pass on the main queue, which runs layoutIfNeeded top-down on
 * each window, first layoutSubviews and then the constraints. Hit testing, the responder chain and
 * the text tree walk the same hierarchy.
 */
#include "platform/ui/UIView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

std::string number(double value)
{
    char text[32];
    // "%g" drops trailing zeros and keeps six significant digits: 20.0 gives "20", 0.5 gives
    // "0.5", and 1234567 gives "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Lays out every window once the main queue comes round, as the phone does at the end of a turn of
// its run loop; one pass is pending at a time.
void scheduleLayoutPass()
{
    // The flag persists across calls. The posted block clears it before laying out, so a
    // setNeedsLayout made during that layout posts a fresh pass instead of being lost.
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    MainQueue::post([] {
        pending = false;
        for (const auto& window : UIWindow::allWindows())
            window->layoutIfNeeded();
    });
}

} // namespace

CGPoint UITouch::locationInView(const UIView* target) const
{
    // A null target means window coordinates, so the point is returned unchanged.
    if (!target)
        return locationInWindow;
    return target->convertPointFromView(locationInWindow, nullptr);
}

UIView::UIView(CGRect frame) : frame_(frame) {}

UIView::~UIView()
{
    // Children and recognizers may live on through other owners; clearing their back-pointers
    // stops them from reaching this destroyed view.
    for (auto& view : subviews_)
        view->superview_ = nullptr;
    for (auto& recognizer : recognizers_)
        recognizer->view_ = nullptr;
}

// Geometry

void UIView::setFrame(CGRect frame)
{
    CGSize oldSize = frame_.size;
    frame_ = frame;
    // A pure move keeps the size, so subviews are not resized and no layout is marked.
    if (oldSize == frame.size)
        return;
    // Subviews are resized before layout is marked, and the old size is passed so their margins
    // are measured against it.
    resizeSubviews(oldSize);
    setNeedsLayout();
}

void UIView::setBounds(CGRect bounds)
{
    // The bounds origin shifts where every subview lies (see convertPointToView); the bounds size
    // becomes the frame size, and the frame origin is kept.
    bool moved = !(bounds.origin == boundsOrigin_);
    boundsOrigin_ = bounds.origin;
    setFrame({frame_.origin, bounds.size});
    // The hook runs only when the origin really moved, and only after the new size is in place.
    if (moved)
        boundsOriginChanged();
}

void UIView::setCenter(CGPoint center)
{
    // Only the origin changes and no layout is marked; for example, a 100×40 view centred at (50,
    // 20) gets origin (0, 0).
    frame_.origin = {center.x - frame_.size.width / 2, center.y - frame_.size.height / 2};
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const
{
    // Up to the window, then down into the target.
    CGPoint p = point;
    // Each step goes from v's coordinates to its superview's: subtract v's bounds origin, then add
    // its frame origin. Example: a view at (10, 20) inside a scroll view with bounds origin (0,
    // 100) placed at (0, 0) maps (5, 5) to (15, 25) and then to (15, -75).
    for (const UIView* v = this; v->superview_; v = v->superview_)
        p = {p.x - v->boundsOrigin_.x + v->frame_.origin.x, p.y - v->boundsOrigin_.y + v->frame_.origin.y};
    if (!view)
        return p;
    // The target and its ancestors below the window are collected, then undone from the top down
    // with the inverse step.
    std::vector<const UIView*> chain;
    for (const UIView* v = view; v->superview_; v = v->superview_)
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = {p.x - (*it)->frame_.origin.x + (*it)->boundsOrigin_.x, p.y - (*it)->frame_.origin.y + (*it)->boundsOrigin_.y};
    return p;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const
{
    // `origin` is where this view's own point (0, 0) lies in the window, its bounds origin included.
    CGPoint inWindow = view ? view->convertPointToView(point, nullptr) : point;
    CGPoint origin = convertPointToView({0, 0}, nullptr);
    // Conversion is a pure translation, so subtracting this view's window position gives the point
    // in its own coordinates.
    return {inWindow.x - origin.x, inWindow.y - origin.y};
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const
{
    // Only the origin is converted; the size is unchanged because no step scales.
    return {convertPointToView(rect.origin, view), rect.size};
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const
{
    return {convertPointFromView(rect.origin, view), rect.size};
}

// Hierarchy

size_t UIView::indexOf(const UIView* view) const
{
    for (size_t i = 0; i < subviews_.size(); ++i) {
        if (subviews_[i].get() == view)
            return i;
    }
    // Returning size() means "not a subview", and callers test for that value.
    return subviews_.size();
}

void UIView::attach(const std::shared_ptr<UIView>& view, size_t index)
{
    // Refuses null, this view itself and any ancestor of this view, because adding an ancestor
    // would create a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    std::shared_ptr<UIView> keep = view;  // the old superview may hold the last reference
    // The window is captured before the move, so notifyMovedToWindow fires only when the window
    // actually changes.
    UIWindow* oldWindow = view->window();
    // Re-adding to the same superview only reorders: no hooks run and no layout is marked. The
    // index is clamped after the erase, so with 3 subviews, moving the first to index 5 places it
    // last.
    if (view->superview_ == this) {
        subviews_.erase(subviews_.begin() + indexOf(view.get()));
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        return;
    }
    // The order of steps is: willMove, detach from the old parent (running its willRemoveSubview),
    // insert, set the back-pointer, didMove, didAddSubview, notify the window change, mark layout.
    view->willMoveToSuperview(this);
    if (view->superview_)
        view->superview_->detach(view.get());
    // An index past the end clamps, which appends the view.
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->superview_ = this;
    view->didMoveToSuperview();
    didAddSubview(view.get());
    if (view->window() != oldWindow)
        view->notifyMovedToWindow();
    setNeedsLayout();
}

void UIView::detach(UIView* view)
{
    size_t index = indexOf(view);
    if (index == subviews_.size())
        return;
    // The hook runs while the view is still listed and still points to this superview.
    willRemoveSubview(view);
    view->superview_ = nullptr;
    subviews_.erase(subviews_.begin() + index);
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    attach(view, subviews_.size());
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, long index)
{
    // Negative indices clamp to 0, the back of the list.
    attach(view, size_t(std::max(0L, index)));
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    // A sibling that is not found gives size(), so the view is appended at the front.
    size_t index = indexOf(sibling);
    attach(view, index);
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    size_t index = indexOf(sibling);
    // A found sibling's slot plus one places the view above it; a missing sibling appends the
    // view.
    attach(view, index == subviews_.size() ? index : index + 1);
}

// The end of subviews_ is the front, and hitTest tries children from that end first.
void UIView::bringSubviewToFront(const UIView* view)
{
    size_t index = indexOf(view);
    if (index == subviews_.size())
        return;
    // The copy keeps the view alive across the erase; no hooks run and no layout is marked.
    auto keep = subviews_[index];
    subviews_.erase(subviews_.begin() + index);
    subviews_.push_back(keep);
}

void UIView::sendSubviewToBack(const UIView* view)
{
    size_t index = indexOf(view);
    if (index == subviews_.size())
        return;
    auto keep = subviews_[index];
    subviews_.erase(subviews_.begin() + index);
    subviews_.insert(subviews_.begin(), keep);
}

void UIView::replaceSubview(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view, long index)
{
    // The old view is removed only if it is still this view's child; one that has been moved
    // elsewhere stays where it is.
    if (slot && slot->superview_ == this)
        slot->removeFromSuperview();
    slot = std::move(view);
    if (!slot)
        return;
    // A negative index appends; otherwise the view is inserted at that index.
    if (index < 0)
        addSubview(slot);
    else
        insertSubviewAtIndex(slot, index);
}

void UIView::removeFromSuperview()
{
    if (!superview_)
        return;
    // Keep this view alive until the hooks have run; the superview may hold the last reference.
    auto keep = weak_from_this().lock();
    // Window membership is read before the detach, while the view can still reach the window.
    bool hadWindow = window() != nullptr;
    willMoveToSuperview(nullptr);
    superview_->detach(this);
    didMoveToSuperview();
    if (hadWindow)
        notifyMovedToWindow();
}

void UIView::notifyMovedToWindow()
{
    // A text input that leaves the window gives up the keyboard, as on the phone.
    if (isFirstResponder() && !window())
        resignFirstResponder();
    didMoveToWindow();
    // A copy is iterated because a hook may add or remove subviews during the walk.
    auto children = subviews_;
    for (auto& child : children)
        child->notifyMovedToWindow();
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    // The walk starts at this view, so a view counts as its own descendant.
    for (const UIView* v = this; v; v = v->superview_) {
        if (v == view)
            return true;
    }
    return false;
}

UIView* UIView::viewWithTag(long tag)
{
    // Searches depth-first: this view first, then each child's subtree in order; the first match
    // wins.
    if (tag_ == tag)
        return this;
    for (auto& child : subviews_) {
        if (UIView* found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

UIWindow* UIView::window() const
{
    const UIView* top = this;
    while (top->superview_)
        top = top->superview_;
    // Returns the top-most ancestor only if it is a UIWindow; a detached tree gives null.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

// Touch handling

bool UIView::pointInside(CGPoint point) const
{
    return bounds().contains(point);
}

UIView* UIView::hitTest(CGPoint point)
{
    // Hidden, nearly transparent (alpha ≤ 0.01) and non-interactive views take no touches, and
    // neither do their subtrees; a point outside the bounds also skips every child, even a child
    // that extends past the bounds.
    if (hidden_ || alpha_ <= 0.01 || !userInteractionEnabled_ || !pointInside(point))
        return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* child = it->get();
        // The point is converted into the child's coordinates by reversing its frame origin and
        // adding its bounds origin.
        CGPoint inChild{point.x - child->frame_.origin.x + child->boundsOrigin_.x,
                        point.y - child->frame_.origin.y + child->boundsOrigin_.y};
        if (UIView* hit = child->hitTest(inChild))
            return hit;
    }
    // If no child takes the point, this view does.
    return this;
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    if (!recognizer)
        return;
    // A recognizer attached to another view is removed from that view first.
    if (recognizer->view_ && recognizer->view_ != this)
        recognizer->view_->removeGestureRecognizer(recognizer.get());
    // A recognizer already on this view is not added twice.
    if (recognizer->view_ == this)
        return;
    recognizer->view_ = this;
    recognizers_.push_back(recognizer);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer)
{
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end())
        return;
    (*it)->view_ = nullptr;
    recognizers_.erase(it);
}

bool UIView::endEditing(bool)
{
    auto* view = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
    // Only a first responder inside this view's subtree, including this view itself, is asked to
    // resign; otherwise the result is true. The bool argument is ignored.
    if (!view || !view->isDescendantOfView(this))
        return true;
    return view->resignFirstResponder();
}

// Layout

void UIView::resizeSubviews(CGSize oldSize)
{
    if (!autoresizesSubviews_)
        return;
    double dw = frame_.size.width - oldSize.width;
    double dh = frame_.size.height - oldSize.height;
    // A change is shared among the flexible parts in proportion to their sizes (equally when all
    // are zero), as the phone does.
    auto share = [](double delta, std::initializer_list<std::pair<bool, double*>> parts) {
        double flexibleSum = 0;
        int flexibleCount = 0;
        for (auto& [flexible, value] : parts) {
            if (flexible) {
                flexibleSum += *value;
                ++flexibleCount;
            }
        }
        for (auto& [flexible, value] : parts) {
            if (!flexible)
                continue;
            *value += flexibleSum > 0 ? delta * (*value / flexibleSum) : delta / flexibleCount;
        }
    };
    for (auto& child : subviews_) {
        unsigned mask = child->autoresizingMask_;
        // Children without a mask keep their frames.
        if (mask == UIViewAutoresizingNone)
            continue;
        CGRect f = child->frame_;
        // The right and bottom margins are measured against the old size, so they are what a fixed
        // margin keeps.
        double left = f.origin.x, width = f.size.width, right = oldSize.width - f.maxX();
        double top = f.origin.y, height = f.size.height, bottom = oldSize.height - f.maxY();
        if (dw != 0)
            share(dw,
                  {{bool(mask & UIViewAutoresizingFlexibleLeftMargin), &left},
                   {bool(mask & UIViewAutoresizingFlexibleWidth), &width},
                   {bool(mask & UIViewAutoresizingFlexibleRightMargin), &right}});
        if (dh != 0)
            share(dh,
                  {{bool(mask & UIViewAutoresizingFlexibleTopMargin), &top},
                   {bool(mask & UIViewAutoresizingFlexibleHeight), &height},
                   {bool(mask & UIViewAutoresizingFlexibleBottomMargin), &bottom}});
        // The child's setFrame resizes its own subviews in turn when its size changed.
        child->setFrame(CGRectMake(left, top, width, height));
    }
}

void UIView::addConstraint(const NSLayoutConstraint& constraint)
{
    constraints_.push_back(constraint);
    setNeedsLayout();
}

void UIView::addConstraints(const std::vector<NSLayoutConstraint>& constraints)
{
    for (const auto& constraint : constraints)
        addConstraint(constraint);
}

void UIView::setNeedsLayout()
{
    needsLayout_ = true;
    scheduleLayoutPass();
}

void UIView::layoutIfNeeded()
{
    if (needsLayout_) {
        // Constraints are applied after layoutSubviews, so for the views they place, constraints
        // override frames set there.
        layoutSubviews();
        applyConstraints();
        // Cleared after the view's own layout: the subviews it places there would otherwise mark it
        // again and every layout pass would post the next one.
        needsLayout_ = false;
    }
    // A copy is iterated in case a child's layout changes this view's subviews.
    auto children = subviews_;
    for (auto& child : children)
        child->layoutIfNeeded();
}

namespace {

// The value of an attribute of `rect` (horizontal attributes read x, vertical ones y).
double attributeValue(const CGRect& rect, NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::Left:
    case NSLayoutAttribute::Leading: return rect.minX();
    case NSLayoutAttribute::Right:
    case NSLayoutAttribute::Trailing: return rect.maxX();
    case NSLayoutAttribute::Top: return rect.minY();
    case NSLayoutAttribute::Bottom: return rect.maxY();
    case NSLayoutAttribute::Width: return rect.width();
    case NSLayoutAttribute::Height: return rect.height();
    case NSLayoutAttribute::CenterX: return rect.midX();
    case NSLayoutAttribute::CenterY: return rect.midY();
    case NSLayoutAttribute::NotAnAttribute: return 0;
    }
    return 0;
}

// One axis of a view placed by constraints: whichever two of start, end, size and centre are given.
struct Axis {
    std::optional<double> start, end, size, centre;

    // Resolves to origin and length, keeping the current length when nothing fixes it.
    std::pair<double, double> resolve(double currentOrigin, double currentLength) const
    {
        // The length comes from the explicit size, else end minus start, else the current length.
        // With start 10 and end 110 the result is origin 10 and length 100; with only end 200 and
        // a current length 50 it is origin 150; with centre 100 and length 40 it is origin 80.
        double length = size ? *size : (start && end) ? *end - *start : currentLength;
        if (start)
            return {*start, length};
        if (end)
            return {*end - length, length};
        if (centre)
            return {*centre - length / 2, length};
        return {currentOrigin, length};
    }
};

} // namespace

void UIView::applyConstraints()
{
    struct Placement {
        std::shared_ptr<UIView> view;
        Axis horizontal, vertical;
    };
    std::vector<Placement> placements;
    for (const auto& c : constraints_) {
        auto first = c.firstItem.lock();
        // Skips constraints whose first item has gone, is placed by its autoresizing mask, or is
        // not a direct subview of this view.
        if (!first || first->translatesMask_ || first->superview_ != this)
            continue;
        double value = c.constant;
        // Without a second item the constant alone is the value, e.g. Width = 44.
        if (auto second = c.secondItem.lock()) {
            // This view is measured by its bounds, siblings by their frames in this view's
            // coordinates; leading = superview.leading × 1 + 16 with bounds origin 0 gives 16.
            CGRect reference = second.get() == this ? bounds() : second->frame_;
            value += attributeValue(reference, c.secondAttribute) * c.multiplier;
        }
        // One Placement collects every constraint on a view; a later constraint on the same
        // attribute overwrites an earlier one.
        auto it = std::find_if(placements.begin(), placements.end(), [&](auto& p) { return p.view == first; });
        if (it == placements.end())
            it = placements.insert(placements.end(), Placement{first, {}, {}});
        switch (c.firstAttribute) {
        case NSLayoutAttribute::Left:
        case NSLayoutAttribute::Leading: it->horizontal.start = value; break;
        case NSLayoutAttribute::Right:
        case NSLayoutAttribute::Trailing: it->horizontal.end = value; break;
        case NSLayoutAttribute::Width: it->horizontal.size = value; break;
        case NSLayoutAttribute::CenterX: it->horizontal.centre = value; break;
        case NSLayoutAttribute::Top: it->vertical.start = value; break;
        case NSLayoutAttribute::Bottom: it->vertical.end = value; break;
        case NSLayoutAttribute::Height: it->vertical.size = value; break;
        case NSLayoutAttribute::CenterY: it->vertical.centre = value; break;
        case NSLayoutAttribute::NotAnAttribute: break;
        }
    }
    // Frames are set only after every constraint is read, so sibling references see frames from
    // before this pass.
    for (auto& p : placements) {
        CGRect f = p.view->frame_;
        auto [x, width] = p.horizontal.resolve(f.origin.x, f.size.width);
        auto [y, height] = p.vertical.resolve(f.origin.y, f.size.height);
        p.view->setFrame(CGRectMake(x, y, width, height));
    }
}

CGSize UIView::sizeThatFits(CGSize) const
{
    // By default a view fits its current size, so sizeToFit leaves it unchanged.
    return frame_.size;
}

void UIView::sizeToFit()
{
    CGSize size = sizeThatFits(frame_.size);
    setFrame({frame_.origin, size});
}

void UIView::animateWithDuration(double, const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion)
{
    // There is no animation: the block runs at once and completion gets true, whatever the
    // duration.
    if (animations)
        animations();
    if (completion)
        completion(true);
}

void UIView::animateWithDurationDelayOptions(double duration, double, unsigned,
                                             const std::function<void()>& animations,
                                             const std::function<void(bool)>& completion)
{
    // The delay and options are ignored.
    animateWithDuration(duration, animations, completion);
}

// Responder chain

UIResponder* UIView::nextResponder() const
{
    // The view's controller comes first in the chain, then the superview.
    if (controller_)
        return controller_;
    return superview_;
}

// Text tree

std::vector<std::string> UIView::shownTexts() const
{
    std::vector<std::string> texts;
    // A hidden or nearly transparent view contributes nothing from its whole subtree; texts are
    // collected depth-first, parent before children.
    if (hidden_ || alpha_ <= 0.01)
        return texts;
    if (std::string text = displayText(); !text.empty())
        texts.push_back(std::move(text));
    for (const auto& child : subviews_) {
        std::vector<std::string> more = child->shownTexts();
        texts.insert(texts.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return texts;
}

bool UIView::isVisibleOnScreen() const
{
    // Checks only hidden and alpha up the ancestor chain, not window membership or bounds.
    for (const UIView* v = this; v; v = v->superview_) {
        if (v->hidden_ || v->alpha_ <= 0.01)
            return false;
    }
    return true;
}

std::string UIView::descriptionLine() const
{
    // Produces a line such as `UIView (10, 20, 100, 44) "OK" tag=3 hidden alpha=0.5`, followed by
    // the subclass extras.
    std::string line = className() + " (" + number(frame_.origin.x) + ", " + number(frame_.origin.y) + ", " +
                       number(frame_.size.width) + ", " + number(frame_.size.height) + ")";
    if (controller_)
        line += " view of " + controller_->className();
    std::string text = displayText();
    if (!text.empty())
        line += " \"" + text + "\"";
    std::string image = displayImageName();
    if (!image.empty())
        line += " image=" + image;
    if (tag_ != 0)
        line += " tag=" + std::to_string(tag_);
    if (hidden_)
        line += " hidden";
    if (alpha_ != 1)
        line += " alpha=" + number(alpha_);
    std::vector<std::string> extras;
    descriptionExtras(extras);
    for (const auto& extra : extras)
        line += " " + extra;
    return line;
}

void UIView::appendTree(std::string& out, int depth) const
{
    // Each level of depth adds two spaces of indentation.
    out.append(size_t(depth) * 2, ' ');
    out += descriptionLine();
    out += '\n';
    for (const auto& child : subviews_)
        child->appendTree(out, depth + 1);
}

std::string UIView::treeDescription() const
{
    std::string out;
    appendTree(out, 0);
    return out;
}
