/*
 * Builds the article section's header lazily: the first layoutSubviews calls drawRect with the
 * current bounds. drawRect adds a grey band, a white panel and a title label once, guarded by
 * drawn_. The height is a fixed share of the screen height.
 */
#include "app/home/HomePageProductHeaderView.h"

#include "app/home/HomePageStyle.h"
#include "platform/ui/UILabel.h"

#include <cmath>

HomePageProductHeaderView::HomePageProductHeaderView(CGRect frame) : UIView(frame) {}

double HomePageProductHeaderView::getHeightWithObject(const Value&)
{
    // On a 667-point screen this is 667×80/1280 = 41.69, truncated to 41; on a 1280-point screen
    // it is exactly 80.
    return std::trunc(HomePageStyle::screenHeight() * 80 / 1280);
}

void HomePageProductHeaderView::layoutSubviews()
{
    if (!drawn_)
        drawRect(bounds());
}

void HomePageProductHeaderView::drawRect(CGRect rect)
{
    if (drawn_)
        return;
    // Set before anything is built, so later layout passes add nothing and a later size change
    // does not rebuild the content.
    drawn_ = true;
    double w = rect.width(), h = rect.height();

    auto band = std::make_shared<UIView>(CGRectMake(0, 0, w, 8));
    band->setBackgroundColor(HomePageStyle::lightGreyColor());
    addSubview(band);

    auto panel = std::make_shared<UIView>(CGRectMake(0, 8, w, h - 8));
    panel->setBackgroundColor(UIColor::whiteColor());
    addSubview(panel);

    auto label = std::make_shared<UILabel>(CGRectMake(20, 0, 80, h - 8));
    label->setText("精彩内容");
    label->setTextColor(HomePageStyle::darkTextColor());
    label->setFont(UIFont::boldSystemFontOfSize(15));
    panel->addSubview(label);
}
