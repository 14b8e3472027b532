#pragma once

// A list row with an avatar at the left, the user name beside it, a thin rule along its bottom edge,
// and a long press that reports the row's index path to its delegate.
//
// Ownership: the row owns its rule and its long-press recogniser; the delegate is not owned and must
// outlive the row or be cleared. Created with std::make_shared; main thread only.

#include "core/base/BaseTableCellDelegate.h"
#include "platform/ui/UITableViewCell.h"

#include <optional>
#include <string>

class UIGestureRecognizer;

class BaseTableViewCell : public UITableViewCell {
public:
    explicit BaseTableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                               std::string reuseIdentifier = {});

    BaseTableCellDelegate* delegate() const { return delegate_; }
    void setDelegate(BaseTableCellDelegate* delegate) { delegate_ = delegate; }
    const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<NSIndexPath> indexPath) { indexPath_ = indexPath; }
    const std::shared_ptr<UIView>& bottomLineView() const { return bottomLineView_; }

    const std::string& username() const { return username_; }
    void setUsername(const std::string& username);

    void layoutSubviews() override;

private:
    // Reports once per press: only as the press begins.
    void headerLongPress(UIGestureRecognizer* recognizer);

    BaseTableCellDelegate* delegate_ = nullptr;
    std::optional<NSIndexPath> indexPath_;
    std::shared_ptr<UIView> bottomLineView_;
    std::string username_;
};
