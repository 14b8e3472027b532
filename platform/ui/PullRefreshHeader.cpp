/*
 * Moves the header through Idle, Pulling and Refreshing from the scroll view's drag callbacks, and
 * widens or restores the scroll view's top inset. scrollViewDidScroll switches to Pulling or back
 * to Idle against the threshold. scrollViewDidEndDragging calls startRefreshing, which saves the
 * old inset before adding the header height. stopRefreshing puts the saved inset back.
 */
#include "platform/ui/PullRefreshHeader.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"

#include <algorithm>

std::shared_ptr<PullRefreshHeader> PullRefreshHeader::create(Action action)
{
    // make_shared cannot reach the private constructor.
    return std::shared_ptr<PullRefreshHeader>(new PullRefreshHeader(std::move(action)));
}

PullRefreshHeader::PullRefreshHeader(Action action)
    : RefreshComponent(kHeight, std::move(action),
                       {{RefreshState::Idle, "下拉刷新"},
                        {RefreshState::Pulling, "松开立即刷新"},
                        {RefreshState::Refreshing, "正在刷新..."}})
{
    stateLabel().setFrame(CGRectMake(0, 6, 0, 22));
    lastUpdatedLabel_ = std::make_shared<UILabel>(CGRectMake(0, 30, 0, 18));
    lastUpdatedLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    lastUpdatedLabel_->setFont(UIFont::systemFontOfSize(12));
    lastUpdatedLabel_->setTextColor(stateLabel().textColor());
    lastUpdatedLabel_->setTextAlignment(NSTextAlignment::Center);
    lastUpdatedLabel_->setText("最后更新：无记录");
    addSubview(lastUpdatedLabel_);
}

void PullRefreshHeader::startRefreshing()
{
    if (isRefreshing())
        return;
    setState(RefreshState::Refreshing);
    if (auto* scroll = scrollView()) {
        UIEdgeInsets inset = scroll->contentInset();
        restingTopInset_ = inset.top;
        // An inset of 64 gives 118; an offset of -80 then becomes -118 so the whole header shows,
        // while an offset of -150 is left where it is.
        refreshingTopInset_ = inset.top + kHeight;
        inset.top = refreshingTopInset_;
        scroll->setContentInset(inset);
        CGPoint offset = scroll->contentOffset();
        scroll->setContentOffset({offset.x, std::min(offset.y, -refreshingTopInset_)});
    }
    // Runs after the state is Refreshing, so the action sees isRefreshing as true.
    runAction();
}

void PullRefreshHeader::stopRefreshing()
{
    if (!isRefreshing())
        return;
    setState(RefreshState::Idle);
    lastUpdatedLabel_->setText("最后更新：今天 " + DateFormatter("HH:mm").stringFromDate(Date{Clock::now()}));
    auto* scroll = scrollView();
    if (!scroll)
        return;
    UIEdgeInsets inset = scroll->contentInset();
    // Skipped when the inset has changed since startRefreshing, so that later change is not
    // overwritten.
    if (inset.top != refreshingTopInset_)
        return;
    inset.top = restingTopInset_;
    scroll->setContentInset(inset);
    // The header slides out of view unless the user holds the content further down.
    CGPoint offset = scroll->contentOffset();
    if (!scroll->isDragging() && offset.y < -inset.top)
        scroll->setContentOffset({offset.x, -inset.top});
}

bool PullRefreshHeader::pulledFarEnough(const UIScrollView& scrollView) const
{
    // With a top inset of 64 the content must be pulled to an offset of -118 or below.
    return scrollView.contentOffset().y <= -scrollView.contentInset().top - kHeight;
}

void PullRefreshHeader::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (isRefreshing() || !scrollView->isDragging())
        return;
    setState(pulledFarEnough(*scrollView) ? RefreshState::Pulling : RefreshState::Idle);
}

void PullRefreshHeader::scrollViewDidEndDragging(UIScrollView* scrollView)
{
    if (state() != RefreshState::Pulling)
        return;
    if (pulledFarEnough(*scrollView))
        startRefreshing();
    else
        setState(RefreshState::Idle);
}
