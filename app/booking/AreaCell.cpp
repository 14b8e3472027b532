/*
 * Builds an area row holding one full-size button. The button's touch goes to clickCbSelector,
 * which marks it and forwards it to the stored callback. initButton must run for each row to set
 * the button's title, and it also marks row 0 as chosen.
 */
#include "app/booking/AreaCell.h"

#include "app/booking/BookColors.h"

namespace {

constexpr double kRowWidth = 80;
constexpr double kRowHeight = 52;

} // namespace

AreaCell::AreaCell() : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier)
{
    setFrame(CGRectMake(0, 0, kRowWidth, kRowHeight));
    contentView()->setFrame(bounds());
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, kRowWidth, kRowHeight));
    // The button follows the content view's size whenever the table resizes the cell.
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    button->setTitleColor(BookColors::textGrey(), UIControlStateNormal);
    button->setTitleColor(BookColors::accentBlue(), UIControlStateSelected);
    // The lambda captures this, so the cell must outlive its button's touches; the content view
    // owns the button.
    button->addTarget(
        this, [this](UIControl* sender) { clickCbSelector(static_cast<UIButton*>(sender)); },
        UIControlEventTouchUpInside);
    contentView()->addSubview(button);
    // The cell keeps only a weak outlet to the button, so every use locks it first.
    areaName_ = button;
}

void AreaCell::initButton(const Value& area, long index)
{
    // Once the button is gone, the row keeps its earlier look.
    auto button = areaName_.lock();
    if (!button)
        return;
    button->titleLabel().setFont(UIFont::systemFontOfSize(15));
    button->setTitle(area["name"].asString(), UIControlStateNormal);
    if (index == 0)
        button->setSelected(true);
}

void AreaCell::clickCbSelector(UIButton* button)
{
    // The button is marked even when no callback is set. A null button still reaches the callback.
    if (button)
        button->setSelected(true);
    if (clickCallback_)
        clickCallback_(button);
}
