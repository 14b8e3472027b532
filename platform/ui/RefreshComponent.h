#pragma once

// RefreshComponent: what the pull-to-refresh header and the load-more footer share: a state, a title
// per state shown in a state label, and the action run when the component starts refreshing. It sits
// in one of a scroll view's refresh slots and follows that scroll view's drags.
//
// Ownership: the scroll view's slot owns the component (as a subview); the component reaches its
// scroll view through its superview and owns its labels and its action. Main thread only.

#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

enum class RefreshState { Idle = 1, Pulling = 2, Refreshing = 3, WillRefresh = 4, NoMoreData = 5 };

class RefreshComponent : public UIView, public UIScrollViewObserver {
public:
    using Action = std::function<void()>;

    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    // The text the state label shows in `state`.
    void setStateTitle(const std::string& title, RefreshState state);
    std::string stateTitle(RefreshState state) const;
    UILabel& stateLabel() { return *stateLabel_; }

protected:
    RefreshComponent(double height, Action action, std::map<RefreshState, std::string> titles);

    void setState(RefreshState state);
    void runAction();
    // The scroll view whose slot holds this component, or null.
    UIScrollView* scrollView() const;

private:
    Action action_;
    std::map<RefreshState, std::string> titles_;
    std::shared_ptr<UILabel> stateLabel_;
    RefreshState state_ = RefreshState::Idle;
};
