#pragma once

// UIScrollView: a view whose bounds origin is the content offset over a content of its own size,
// with insets, bouncing and indicators. The simulated user drags it (beginDragging, dragTo,
// endDragging); code sets the offset directly.
//
// Two slots take the components that follow the scrolling: a pull-to-refresh header above the
// content and a load-more footer below it. A slot view that is also a UIScrollViewObserver is told of
// every scroll and drag, after the delegate. Ownership and thread as for every view; the delegate is
// held weakly.

#include "platform/ui/UIView.h"

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView*) {}
    virtual void scrollViewWillBeginDragging(UIScrollView*) {}
    virtual void scrollViewDidEndDragging(UIScrollView*, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView*) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView*) {}
};

class UIScrollViewObserver {
public:
    virtual ~UIScrollViewObserver() = default;
    virtual void scrollViewDidScroll(UIScrollView*) {}
    virtual void scrollViewWillBeginDragging(UIScrollView*) {}
    virtual void scrollViewDidEndDragging(UIScrollView*) {}
    virtual void scrollViewContentSizeDidChange(UIScrollView*) {}
};

class UIScrollView : public UIView {
public:
    explicit UIScrollView(CGRect frame = {});

    // Content
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset, bool animated = false);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets insets);
    UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { indicatorInsets_ = insets; }
    // Scrolls the least amount that shows `rect` (in content coordinates).
    void scrollRectToVisible(CGRect rect, bool animated);
    // The offsets a finished drag settles within.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // Behaviour
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    std::weak_ptr<UIScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Dragging (the simulated user). A drag past the edges moves the content only when it bounces;
    // endDragging tells the delegate and the slot observers, then settles back within the edges.
    bool isDragging() const { return dragging_; }
    void beginDragging();
    void dragTo(CGPoint offset);
    void endDragging();

    // Refresh slots
    std::shared_ptr<UIView> refreshHeaderSlot() const { return refreshHeader_; }
    void setRefreshHeaderSlot(std::shared_ptr<UIView> header);
    std::shared_ptr<UIView> loadMoreFooterSlot() const { return loadMoreFooter_; }
    void setLoadMoreFooterSlot(std::shared_ptr<UIView> footer);

    void layoutSubviews() override;

protected:
    void boundsOriginChanged() override;
    void descriptionExtras(std::vector<std::string>& extras) const override;
    // Subclasses react to scrolling here (a table shows the rows that came into view).
    virtual void contentOffsetChanged() {}
    std::shared_ptr<UIScrollViewDelegate> lockedDelegate() const { return delegate_.lock(); }

private:
    template <typename F> void tellObservers(F&& f);
    void placeSlots();

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    UIEdgeInsets indicatorInsets_;
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::shared_ptr<UIView> refreshHeader_;
    std::shared_ptr<UIView> loadMoreFooter_;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
};
