/*
 * Drives the footer between idle, refreshing and no-more-data from scroll callbacks. A drag that
 * reaches the content's end starts a refresh, and the owner's stop calls end it. The footer adds
 * its height to the scroll view's bottom inset on arrival and takes it off before leaving.
 */
#include "platform/ui/LoadMoreFooter.h"

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::create(Action action)
{
    // The constructor is private, so make_shared cannot reach it; the footer is built with new and
    // handed to shared_ptr.
    return std::shared_ptr<LoadMoreFooter>(new LoadMoreFooter(std::move(action)));
}

LoadMoreFooter::LoadMoreFooter(Action action)
    : RefreshComponent(kHeight, std::move(action),
                       {{RefreshState::Idle, "上拉加载更多"},
                        {RefreshState::Refreshing, "正在加载更多..."},
                        {RefreshState::NoMoreData, "没有更多数据了"}})
{
}

void LoadMoreFooter::startRefreshing()
{
    // Only from idle: a repeat trigger during a refresh, or after no-more-data, must not run the
    // action again.
    if (state() != RefreshState::Idle)
        return;
    setState(RefreshState::Refreshing);
    // The state is set before the action runs, so an action that calls stopRefreshing at once
    // finds it refreshing and returns it to idle.
    runAction();
}

void LoadMoreFooter::stopRefreshing()
{
    if (isRefreshing())
        setState(RefreshState::Idle);
}

void LoadMoreFooter::stopWithNoMoreData()
{
    // Unguarded, so it works from any state and also ends a refresh.
    setState(RefreshState::NoMoreData);
}

void LoadMoreFooter::clearNoMoreData()
{
    if (state() == RefreshState::NoMoreData)
        setState(RefreshState::Idle);
}

bool LoadMoreFooter::reachedTheEnd(const UIScrollView& scrollView) const
{
    // With no content there is no end to reach.
    if (scrollView.contentSize().height <= 0)
        return false;
    // Over content shorter than the view both edges coincide: only a drag upwards asks.
    double y = scrollView.contentOffset().y;
    return y >= scrollView.maximumContentOffset().y && y > scrollView.minimumContentOffset().y;
}

void LoadMoreFooter::scrollViewDidScroll(UIScrollView* scrollView)
{
    // Each scroll during a drag is checked; scrollViewDidEndDragging makes one last check for an
    // end reached at release.
    if (scrollView->isDragging() && reachedTheEnd(*scrollView))
        startRefreshing();
}

void LoadMoreFooter::scrollViewDidEndDragging(UIScrollView* scrollView)
{
    if (reachedTheEnd(*scrollView))
        startRefreshing();
}

void LoadMoreFooter::didMoveToSuperview()
{
    // Adding here and taking the same height off in willMoveToSuperview keeps the inset balanced
    // across moves.
    if (auto* scroll = scrollView()) {
        UIEdgeInsets inset = scroll->contentInset();
        inset.bottom += kHeight;
        scroll->setContentInset(inset);
    }
}

void LoadMoreFooter::willMoveToSuperview(UIView*)
{
    if (auto* scroll = scrollView()) {
        UIEdgeInsets inset = scroll->contentInset();
        inset.bottom -= kHeight;
        scroll->setContentInset(inset);
    }
}
