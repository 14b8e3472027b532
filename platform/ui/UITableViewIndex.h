#pragma once

// UITableViewIndex: the section index a table shows beside its rows (A, B, ... #): the titles its
// data source gives, one under the other, centred down the right edge of the part of the table in
// view. A touch on a title passes it, with its place in the index, to the table's action, which
// scrolls to the title's section.
//
// Ownership: a subview of its table, which owns it; the action must not keep the table alive. Main
// thread only.

#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UITableViewIndex : public UIView {
public:
    static constexpr double kWidth = 16;
    static constexpr double kTitleHeight = 14;
    using Action = std::function<void(long index, const std::string& title)>;

    explicit UITableViewIndex(Action action);

    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(std::vector<std::string> titles);
    // The title under a y position in the index, or -1.
    long titleIndexAt(double y) const;

    void layoutSubviews() override;
    void touchesEnded(const UITouch& touch) override;
    // "index: A B C"
    std::string seenText() const override;
    bool seenIncludesSubviews() const override { return false; }

private:
    double firstTitleTop() const;

    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<UILabel>> labels_;
    Action action_;
};
