#pragma once

// One row of the destination picker's area list: a button titled with the area's name, grey when
// not chosen and blue when chosen. A tap on the button marks it and tells the picker through
// clickCallback. Built as its interface file lays it out; reuse identifier "AreaCell".
//
// Ownership: the content view owns the button (areaName is a weak outlet); the cell keeps its own
// copy of the callback. Main thread only.

#include "platform/foundation/Value.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableViewCell.h"

#include <functional>
#include <memory>

class AreaCell : public UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "AreaCell";
    using ClickCallback = std::function<void(UIButton* button)>;

    AreaCell();

    // Titles the button with the area's "name" (empty without an area) and marks it for row 0.
    void initButton(const Value& area, long index);
    std::shared_ptr<UIButton> getButtonAreaName() const { return areaName_.lock(); }
    // The button's touch: marks it, then runs clickCallback.
    void clickCbSelector(UIButton* button);

    const ClickCallback& clickCallback() const { return clickCallback_; }
    void setClickCallback(ClickCallback callback) { clickCallback_ = std::move(callback); }

private:
    std::weak_ptr<UIButton> areaName_;
    ClickCallback clickCallback_;
};
