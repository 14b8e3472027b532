/*
 * Builds the avatar row: the constructor adds the faint bottom rule and a long-press recogniser,
 * setUsername hands the name to the label and avatar helpers, layoutSubviews places avatar, label
 * and rule on every pass, and headerLongPress forwards a starting press to the delegate.
 */
#include "core/base/BaseTableViewCell.h"

#include "core/base/UIImageViewHeadImage.h"
#include "core/base/UILabelPrase.h"
#include "platform/ui/UIGestureRecognizer.h"

BaseTableViewCell::BaseTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
    , bottomLineView_(std::make_shared<UIView>())
{
    // The channels 207, 210 and 213 out of 255 are scaled to the 0-to-1 range that colorWithRed
    // takes, with alpha 0.7.
    bottomLineView_->setBackgroundColor(UIColor::colorWithRed(207 / 255.0, 210 / 255.0, 213 / 255.0, 0.7));
    contentView()->addSubview(bottomLineView_);
    textLabel()->setBackgroundColor(UIColor::clearColor());
    // The row owns the recogniser, so the row outlives every call of its action.
    addGestureRecognizer(std::make_shared<UILongPressGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { headerLongPress(recognizer); }));
}

void BaseTableViewCell::setUsername(const std::string& username)
{
    username_ = username;
    setTextWithUsername(*textLabel(), username);
    imageWithUsername(*imageView(), username, imageView()->image());
}

void BaseTableViewCell::layoutSubviews()
{
    // The base layout runs first because the frames set below overwrite what it placed.
    UITableViewCell::layoutSubviews();
    imageView()->setFrame(CGRect{10, 8, 34, 34});
    CGRect labelFrame = textLabel()->frame();
    // With the avatar at x 10 and 34 points wide, the label starts at 10 + 34 + 10 = 54 and keeps
    // the y, width and height the base layout gave it.
    labelFrame.origin.x = imageView()->frame().origin.x + imageView()->frame().size.width + 10;
    textLabel()->setFrame(labelFrame);
    CGRect content = contentView()->frame();
    // The rule is one point high on the content view's last row of points, so a 44-point-high
    // content view puts it at y 43.
    bottomLineView_->setFrame(CGRect{0, content.size.height - 1, content.size.width, 1});
}

void BaseTableViewCell::headerLongPress(UIGestureRecognizer* recognizer)
{
    // Only the Began state passes, so one press reports once; without a delegate or an index path
    // the press is dropped.
    if (recognizer->state() != UIGestureRecognizerState::Began || !delegate_ || !indexPath_)
        return;
    delegate_->cellImageViewLongPressAtIndexPath(*indexPath_);
}
