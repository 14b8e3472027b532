#pragma once

// UIView: a rectangle of the screen with its state (frame, colours, hidden, alpha, tag, layer
// settings) and its subviews in order, back to front. Nothing is drawn; the state is what screens set
// and tests read, and a view prints itself as an indented text tree.
//
// Ownership: a view owns its subviews (std::shared_ptr) and its gesture recognisers; its superview
// is a non-owning pointer that the superview clears when it lets go of the view. Views are created
// with std::make_shared and used on the main thread only.
//
// Subclasses extend the behaviour through the virtual hooks: layoutSubviews, sizeThatFits, hitTest
// and pointInside, the move hooks, and the description hooks (descriptionExtras, displayText,
// displayImageName, seenText).

#include "platform/ui/CALayer.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIResponder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

// Autoresizing mask bits: which margins and sizes follow a change of the superview's size.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class UIViewContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

class UIView : public UIResponder {
public:
    // Creation and lifetime
    explicit UIView(CGRect frame = {});
    ~UIView() override;

    // Geometry (points; the frame in the superview's coordinates, the bounds in the view's own)
    CGRect frame() const { return frame_; }
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBounds(CGRect bounds);
    CGPoint center() const { return frame_.center(); }
    void setCenter(CGPoint center);
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;    // null: the window
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;  // null: the window
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // Hierarchy
    UIView* superview() const { return superview_; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<UIView>& view);  // on top; moves it from any other superview
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, long index);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;  // true for the view itself
    // This view when its tag matches, else the first match in a depth-first search of the subviews.
    UIView* viewWithTag(long tag);
    UIWindow* window() const;
    // The controller whose root view this is, if any.
    UIViewController* viewController() const { return controller_; }

    // Appearance
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    UIColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UIColor color) { backgroundColor_ = color; }
    UIColor tintColor() const { return tintColor_; }
    void setTintColor(UIColor color) { tintColor_ = color; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool clipsToBounds() const { return layer_.masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_.setMasksToBounds(clips); }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    CALayer& layer() { return layer_; }
    const CALayer& layer() const { return layer_; }

    // Touch handling
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    // The deepest visible, interaction-enabled view containing `point` (in this view's coordinates),
    // the frontmost subview first; null when the point is outside or the view takes no touches.
    virtual UIView* hitTest(CGPoint point);
    virtual bool pointInside(CGPoint point) const;
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Resigns the first responder when it is this view or one of its subviews (the keyboard closes).
    bool endEditing(bool force);

    // Layout
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesMask_ = translates; }
    void addConstraint(const NSLayoutConstraint& constraint);
    void addConstraints(const std::vector<NSLayoutConstraint>& constraints);
    const std::vector<NSLayoutConstraint>& constraints() const { return constraints_; }
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view when marked (layoutSubviews, then its constraints) and then its subviews.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    // Animation: changes take effect at once; the completion runs right after them (finished).
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion = {});
    static void animateWithDurationDelayOptions(double duration, double delay, unsigned options,
                                                const std::function<void()>& animations,
                                                const std::function<void(bool)>& completion = {});

    // Responder chain
    UIResponder* nextResponder() const override;

    // Text tree
    // This view and its subviews, one line per view, two spaces of indent per level:
    //   Kind (x, y, w, h) "text" image=name tag=7 hidden alpha=0.5 ...
    std::string treeDescription() const;
    std::string descriptionLine() const;
    // The text the view shows itself (a label's text, a button's title); empty when none.
    virtual std::string displayText() const { return {}; }
    // The name of the image the view shows itself; empty when none.
    virtual std::string displayImageName() const { return {}; }
    // The line of the trimmed "what a person sees" form; empty for none. By default the display text.
    virtual std::string seenText() const { return displayText(); }
    // Whether the trimmed form goes on into the subviews (a bar that already summed them up says no).
    virtual bool seenIncludesSubviews() const { return true; }
    // The display texts of this view and of its visible subviews, in tree order.
    std::vector<std::string> shownTexts() const;
    // Whether a person can see the view at all: not hidden, not transparent, in every superview.
    bool isVisibleOnScreen() const;

protected:
    // Move hooks
    virtual void willMoveToSuperview(UIView*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView*) {}
    virtual void willRemoveSubview(UIView*) {}
    // Kind-specific attributes appended to the description line ("offset=(0, 40)").
    virtual void descriptionExtras(std::vector<std::string>&) const {}
    // Called when the bounds origin changes (a scroll view's content offset).
    virtual void boundsOriginChanged() {}
    // Puts `view` in place of the subview that `slot` holds (on top, or at `index`), and keeps it there.
    void replaceSubview(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view, long index = -1);

private:
    friend class UIViewController;
    void attach(const std::shared_ptr<UIView>& view, size_t index);
    void detach(UIView* view);
    size_t indexOf(const UIView* view) const;
    void notifyMovedToWindow();
    void resizeSubviews(CGSize oldSize);
    void applyConstraints();
    void appendTree(std::string& out, int depth) const;

    CGRect frame_;
    CGPoint boundsOrigin_;
    UIView* superview_ = nullptr;
    UIViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    std::vector<NSLayoutConstraint> constraints_;
    CALayer layer_;
    UIColor backgroundColor_ = UIColor::clearColor();
    UIColor tintColor_ = UIColor::colorWithRed(0, 0.478, 1, 1);
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    double alpha_ = 1;
    long tag_ = 0;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    bool needsLayout_ = true;
};
