#pragma once

// SlimeRefreshView: a stretchy pull-down control for a scroll view. It sits above the scroll view's
// content; pulling the content down stretches its drop (SlimeShape), and once the pull passes the
// threshold while the finger is still down, the drop breaks, the control starts loading and tells its
// delegate (onRefresh) once. finish ends the loading and gives the scroll view its inset back.
//
// The owner forwards the scroll view's did-scroll (trackScroll) and end-of-drag (trackDragEnd). With
// hidesOnReturn, the drop stays hidden after a refresh until the content is back at its top, so that
// it does not stretch again on the way back.
//
// Ownership: a subview of its scroll view; the delegate is held weakly. Main thread only.

#include "platform/ui/SlimeShape.h"
#include "platform/ui/UIScrollView.h"

#include <memory>

class SlimeRefreshView;

class SlimeRefreshDelegate {
public:
    virtual ~SlimeRefreshDelegate() = default;
    virtual void onRefresh(SlimeRefreshView* refreshView) = 0;
};

class SlimeRefreshView : public UIView {
public:
    static constexpr double defaultHeight = 32;
    static constexpr double defaultThreshold = 60;

    // The control `width` wide; place it in the scroll view with placeIn.
    explicit SlimeRefreshView(double width);

    std::weak_ptr<SlimeRefreshDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SlimeRefreshDelegate> delegate) { delegate_ = std::move(delegate); }

    // Set-up
    // The scroll view's own top inset, which the control keeps when it is done.
    double topInset() const { return topInset_; }
    void setTopInset(double inset) { topInset_ = inset; }
    bool hidesOnReturn() const { return hidesOnReturn_; }
    void setHidesOnReturn(bool hides) { hidesOnReturn_ = hides; }
    // The pull, in points beyond the top, that breaks the drop.
    double threshold() const { return threshold_; }
    void setThreshold(double points) { threshold_ = points; }
    SlimeShape& slime() { return *slime_; }
    const SlimeShape& slime() const { return *slime_; }

    // Adds the control to `scrollView` above its content.
    void placeIn(UIScrollView& scrollView);

    // Tracking
    void trackScroll(UIScrollView* scrollView);
    void trackDragEnd(UIScrollView* scrollView);
    // Ends the loading: the drop returns to rest and the scroll view to its inset.
    void finish();
    bool isLoading() const { return loading_; }

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    void startLoading();

    std::weak_ptr<SlimeRefreshDelegate> delegate_;
    std::shared_ptr<SlimeShape> slime_;
    UIScrollView* scrollView_ = nullptr;  // the superview, set by placeIn
    double topInset_ = 0;
    double threshold_ = defaultThreshold;
    bool hidesOnReturn_ = false;
    bool loading_ = false;
    bool waitingForReturn_ = false;  // after a refresh with hidesOnReturn
};
