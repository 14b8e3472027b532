/*
 * Treats the view's bounds origin as the content offset; boundsOriginChanged hands each origin
 * change to the subclass hook, then the delegate, then the slot observers. A finished drag settles
 * between minus the top and left insets and the content size plus the bottom and right insets,
 * less the view size. dragTo and endDragging do nothing outside a begun drag, and beginDragging
 * does nothing while scrolling is off. The header and footer slots are re-placed when the content
 * size, a slot or the layout changes.
 */
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cstdio>

UIScrollView::UIScrollView(CGRect frame) : UIView(frame)
{
    setClipsToBounds(true);
}

void UIScrollView::setContentSize(CGSize size)
{
    // An unchanged size skips re-placing the slots and telling observers.
    if (size == contentSize_)
        return;
    contentSize_ = size;
    placeSlots();
    tellObservers([this](UIScrollViewObserver& o) { o.scrollViewContentSizeDidChange(this); });
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    CGRect b = bounds();
    // No move means no scroll callbacks and no animation-end callback.
    if (b.origin == offset)
        return;
    setBounds({offset, b.size});
    // Nothing animates: an animated set tells the delegate the animation ended straight after the
    // move.
    if (animated) {
        if (auto d = lockedDelegate())
            d->scrollViewDidEndScrollingAnimation(this);
    }
}

void UIScrollView::setContentInset(UIEdgeInsets insets)
{
    contentInset_ = insets;
}

CGPoint UIScrollView::minimumContentOffset() const
{
    return {-contentInset_.left, -contentInset_.top};
}

CGPoint UIScrollView::maximumContentOffset() const
{
    CGPoint least = minimumContentOffset();
    CGSize size = bounds().size;
    // Example: content 800 high, no bottom inset, view 667 high gives 133; content shorter than
    // the view falls back to the minimum, so the range never inverts.
    return {std::max(least.x, contentSize_.width + contentInset_.right - size.width),
            std::max(least.y, contentSize_.height + contentInset_.bottom - size.height)};
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated)
{
    CGPoint offset = contentOffset();
    CGSize size = bounds().size;
    // Each axis moves just enough: a rect before the window aligns to its start edge, one past it
    // aligns to its end edge, and the result is then clamped to the settle range.
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    else if (rect.maxY() > offset.y + size.height)
        offset.y = rect.maxY() - size.height;
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    else if (rect.maxX() > offset.x + size.width)
        offset.x = rect.maxX() - size.width;
    CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    offset = {std::clamp(offset.x, least.x, most.x), std::clamp(offset.y, least.y, most.y)};
    setContentOffset(offset, animated);
}

void UIScrollView::beginDragging()
{
    if (!scrollEnabled_)
        return;
    dragging_ = true;
    if (auto d = lockedDelegate())
        d->scrollViewWillBeginDragging(this);
    tellObservers([this](UIScrollViewObserver& o) { o.scrollViewWillBeginDragging(this); });
}

void UIScrollView::dragTo(CGPoint offset)
{
    if (!dragging_)
        return;
    // An axis may overshoot only with bounces on and either always-bounce set or content larger
    // than the view. Example: content 300 high in a 667-high view cannot be pulled past its edges
    // unless alwaysBounceVertical is set.
    bool vertical = bounces_ && (alwaysBounceVertical_ || contentSize_.height > bounds().height());
    bool horizontal = bounces_ && (alwaysBounceHorizontal_ || contentSize_.width > bounds().width());
    CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    if (!vertical)
        offset.y = std::clamp(offset.y, least.y, most.y);
    if (!horizontal)
        offset.x = std::clamp(offset.x, least.x, most.x);
    setContentOffset(offset);
}

void UIScrollView::endDragging()
{
    if (!dragging_)
        return;
    dragging_ = false;
    if (auto d = lockedDelegate())
        d->scrollViewDidEndDragging(this, false);
    tellObservers([this](UIScrollViewObserver& o) { o.scrollViewDidEndDragging(this); });
    // Spring back within the edges, which the observers may just have moved (a refreshing header
    // keeps itself in view with a larger top inset).
    CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    CGPoint offset = contentOffset();
    setContentOffset({std::clamp(offset.x, least.x, most.x), std::clamp(offset.y, least.y, most.y)});
}

void UIScrollView::setRefreshHeaderSlot(std::shared_ptr<UIView> header)
{
    replaceSubview(refreshHeader_, std::move(header));
    placeSlots();
}

void UIScrollView::setLoadMoreFooterSlot(std::shared_ptr<UIView> footer)
{
    replaceSubview(loadMoreFooter_, std::move(footer));
    placeSlots();
}

void UIScrollView::placeSlots()
{
    double width = bounds().width();
    if (refreshHeader_) {
        double height = refreshHeader_->frame().height();
        // The header keeps its own height and sits just above the content at y = -height, as wide
        // as the view.
        refreshHeader_->setFrame(CGRectMake(0, -height, width, height));
    }
    if (loadMoreFooter_) {
        double height = loadMoreFooter_->frame().height();
        loadMoreFooter_->setFrame(CGRectMake(0, contentSize_.height, width, height));
    }
}

void UIScrollView::layoutSubviews()
{
    placeSlots();
}

void UIScrollView::boundsOriginChanged()
{
    contentOffsetChanged();
    if (auto d = lockedDelegate())
        d->scrollViewDidScroll(this);
    tellObservers([this](UIScrollViewObserver& o) { o.scrollViewDidScroll(this); });
}

template <typename F> void UIScrollView::tellObservers(F&& f)
{
    // Held while told: an observer may take itself out of its slot.
    for (auto slot : {refreshHeader_, loadMoreFooter_}) {
        // Empty slots and slot views that are not observers cast to null and are skipped.
        if (auto* observer = dynamic_cast<UIScrollViewObserver*>(slot.get()))
            f(*observer);
    }
}

void UIScrollView::descriptionExtras(std::vector<std::string>& extras) const
{
    char text[96];
    // Zero values are left out, so a plain scroll view adds nothing to its description.
    if (!(contentSize_ == CGSize{})) {
        std::snprintf(text, sizeof text, "content=%gx%g", contentSize_.width, contentSize_.height);
        extras.push_back(text);
    }
    CGPoint offset = contentOffset();
    if (!(offset == CGPoint{})) {
        std::snprintf(text, sizeof text, "offset=(%g, %g)", offset.x, offset.y);
        extras.push_back(text);
    }
    if (!(contentInset_ == UIEdgeInsets{})) {
        std::snprintf(text, sizeof text, "inset=(%g, %g, %g, %g)", contentInset_.top, contentInset_.left,
                      contentInset_.bottom, contentInset_.right);
        extras.push_back(text);
    }
}
