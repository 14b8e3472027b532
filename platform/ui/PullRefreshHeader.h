#pragma once

// PullRefreshHeader: the header above a table's content that refreshes it. The user pulls the
// content down past the header's height (the state turns Pulling) and lets go: the header starts
// refreshing, stays in view (it widens the scroll view's top inset by its height) and runs its
// action. The owner calls stopRefreshing when the load has ended: the inset is given back and the
// last-updated label shows the time. startRefreshing does the same from code.
//
// Install it in UIScrollView::setRefreshHeaderSlot. Ownership and thread as for RefreshComponent.

#include "platform/ui/RefreshComponent.h"

class PullRefreshHeader : public RefreshComponent {
public:
    static constexpr double kHeight = 54;

    static std::shared_ptr<PullRefreshHeader> create(Action action);

    // "最后更新：今天 HH:mm" after a refresh; screens may hide it.
    UILabel& lastUpdatedLabel() { return *lastUpdatedLabel_; }

    // Shows the header at the top of the content and runs the action; nothing while refreshing.
    void startRefreshing();
    // Back to idle; the content moves up over the header again.
    void stopRefreshing();

    // UIScrollViewObserver
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView) override;

private:
    explicit PullRefreshHeader(Action action);
    // Whether the content is pulled down far enough to show the whole header.
    bool pulledFarEnough(const UIScrollView& scrollView) const;

    std::shared_ptr<UILabel> lastUpdatedLabel_;
    // The top inset before refreshing, and the one set for it: given back only when nobody has
    // changed the inset since.
    double restingTopInset_ = 0;
    double refreshingTopInset_ = 0;
};
