#pragma once

// LoadMoreFooter: the footer below a table's content that loads more of it. It widens the scroll
// view's bottom inset by its height, so the content can be scrolled until the footer shows; when the
// user's drag reaches the end of the content (or, over content shorter than the view, drags the
// content up), the footer starts refreshing and runs its action. The owner ends that with
// stopRefreshing, or with stopWithNoMoreData when nothing more will come: the footer then shows the
// no-more-data title and asks no more until clearNoMoreData.
//
// Install it in UIScrollView::setLoadMoreFooterSlot. Ownership and thread as for RefreshComponent.

#include "platform/ui/RefreshComponent.h"

class LoadMoreFooter : public RefreshComponent {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<LoadMoreFooter> create(Action action);

    // Shows the refreshing title and runs the action; nothing while refreshing or with no more data.
    void startRefreshing();
    // Back to idle, unless in the no-more-data state.
    void stopRefreshing();
    // Ends any refreshing and enters the no-more-data state.
    void stopWithNoMoreData();
    // Leaves the no-more-data state (back to idle); other states stay.
    void clearNoMoreData();

    // UIScrollViewObserver
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView) override;

protected:
    void didMoveToSuperview() override;
    void willMoveToSuperview(UIView* newSuperview) override;

private:
    explicit LoadMoreFooter(Action action);
    // Whether the content is scrolled to its end (the footer in view while the inset holds it).
    bool reachedTheEnd(const UIScrollView& scrollView) const;
};
