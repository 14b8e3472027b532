/*
 * Lays out the bar's parts from its frame: a grey full-size background, a field inset 8 points at
 * the sides and 6 at top and bottom, and a 60-point cancel button at the right, detached until
 * requested.
 */
#include "platform/ui/UISearchBar.h"

UISearchBar::UISearchBar(CGRect frame)
    : UIView(frame)
    , backgroundView_(std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height)))
    , searchField_(std::make_shared<UITextField>(CGRectMake(8, 6, frame.size.width - 16, frame.size.height - 12)))
    , cancelButton_(std::make_shared<UIButton>(CGRectMake(frame.size.width - 60, 0, 60, frame.size.height)))
{
    backgroundView_->setBackgroundColor(UIColor::colorWithWhite(0.79, 1));
    addSubview(backgroundView_);
    addSubview(searchField_);
    cancelButton_->setTitle("取消", UIControlStateNormal);
}

void UISearchBar::setShowsCancelButton(bool shows)
{
    // Whether the button is a subview is the only state kept.
    if (shows == showsCancelButton())
        return;
    if (shows)
        addSubview(cancelButton_);
    else
        cancelButton_->removeFromSuperview();
}
