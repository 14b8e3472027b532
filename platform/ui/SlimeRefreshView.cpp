/*
 * Drives the pull-down control from the scroll events its owner forwards. trackScroll turns the
 * pull past the top inset into a stretch of the drop, and starts loading when a drag reaches the
 * threshold. trackDragEnd then widens the inset so the control stays in view while loading, and
 * finish gives the inset back.
 */
#include "platform/ui/SlimeRefreshView.h"

// The control sits just above the content, and its drop is a defaultHeight square centred in it:
// for a width of 320, the drop's frame starts at x 144.
SlimeRefreshView::SlimeRefreshView(double width)
    : UIView(CGRect{0, -defaultHeight, width, defaultHeight})
    , slime_(std::make_shared<SlimeShape>(CGRect{width / 2 - defaultHeight / 2, 0, defaultHeight, defaultHeight}))
{
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(slime_);
}

void SlimeRefreshView::placeIn(UIScrollView& scrollView)
{
    scrollView_ = &scrollView;
    CGRect frame = this->frame();
    frame.origin.y = -frame.size.height;
    frame.size.width = scrollView.bounds().size.width;
    setFrame(frame);
    scrollView.addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
}

void SlimeRefreshView::trackScroll(UIScrollView* scrollView)
{
    if (!scrollView)
        return;
    // How far the content is pulled past its own top inset: an offset of -100 with a topInset_ of
    // 20 gives a pull of 80.
    double pull = -(scrollView->contentOffset().y + topInset_);
    // Back at or below the top: this ends the wait after a hidden refresh and shows the drop
    // again.
    if (pull <= 0) {
        waitingForReturn_ = false;
        slime_->setHidden(false);
    }
    if (loading_ || waitingForReturn_) {
        slime_->stretch(0);
        return;
    }
    // The drop only stretches once the pull passes the control's own height. A pull of 80
    // stretches it 48, and smaller pulls leave it at rest.
    slime_->stretch(pull - defaultHeight);
    // The isDragging check keeps a bounce back from starting a refresh. loading_ then stops
    // further stretching and calls until finish.
    if (scrollView->isDragging() && pull >= threshold_)
        startLoading();
}

void SlimeRefreshView::trackDragEnd(UIScrollView* scrollView)
{
    if (!scrollView || !loading_)
        return;
    UIEdgeInsets insets = scrollView->contentInset();
    // Holds the content below the control after the finger lifts, for as long as it loads.
    insets.top = topInset_ + defaultHeight;
    scrollView->setContentInset(insets);
}

void SlimeRefreshView::startLoading()
{
    loading_ = true;
    slime_->stretch(0);
    if (hidesOnReturn_) {
        waitingForReturn_ = true;
        slime_->setHidden(true);
    }
    if (auto delegate = delegate_.lock())
        delegate->onRefresh(this);
}

void SlimeRefreshView::finish()
{
    if (!loading_)
        return;
    loading_ = false;
    slime_->stretch(0);
    if (!scrollView_)
        return;
    UIEdgeInsets insets = scrollView_->contentInset();
    insets.top = topInset_;
    scrollView_->setContentInset(insets);
}

void SlimeRefreshView::descriptionExtras(std::vector<std::string>& extras) const
{
    if (loading_)
        extras.push_back("loading");
}
