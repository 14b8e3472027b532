/*
 * Builds the recommended section's header lazily: the first layoutSubviews calls drawRect with the
 * bounds. drawRect sizes a label, an arrow image and a button to their content and places them,
 * once, guarded by drawn_. A touch ending inside the button reaches moreButtonClick through a weak
 * capture, and moreButtonClick calls the stored block if one is set.
 */
#include "app/home/HomePageRecommendHeaderView.h"

#include "app/home/HomePageStyle.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

HomePageRecommendHeaderView::HomePageRecommendHeaderView(CGRect frame) : UIView(frame) {}

double HomePageRecommendHeaderView::getHeightWithObject(const Value&)
{
    // Matches the 40-point frame the controller creates the header with.
    return 40;
}

void HomePageRecommendHeaderView::layoutSubviews()
{
    if (!drawn_)
        drawRect(bounds());
}

void HomePageRecommendHeaderView::drawRect(CGRect rect)
{
    if (drawn_)
        return;
    drawn_ = true;
    double w = rect.width(), h = rect.height();

    auto label = std::make_shared<UILabel>();
    label->setText("人气热卖");
    label->setTextColor(HomePageStyle::darkTextColor());
    label->setFont(UIFont::boldSystemFontOfSize(15));
    label->sizeToFit();
    CGSize labelSize = label->frame().size;
    // Centred vertically. For example, h 40 and an 18-point label give y = 11.
    label->setFrame(CGRectMake(16, (h - labelSize.height) / 2, labelSize.width, labelSize.height));
    addSubview(label);

    // The arrow sits 1.5 points above centre on screens of scale 2, where its picture looks low.
    auto arrow = std::make_shared<UIImageView>(UIImage::imageNamed("more.png"));
    CGSize arrowSize = arrow->frame().size;
    // Exact comparison with 2; scales 1 and 3 get no lift.
    double lift = UIScreen::mainScreen().scale() == 2 ? 1.5 : 0;
    arrow->setFrame(CGRectMake(w - 8 - arrowSize.width, (h - arrowSize.height) / 2 - lift, arrowSize.width, arrowSize.height));
    addSubview(arrow);

    auto button = std::make_shared<UIButton>();
    button->setTitle("全部", UIControlStateNormal);
    button->titleLabel().setFont(UIFont::systemFontOfSize(15));
    button->setTitleColor(UIColor::colorWithWhite(0.5, 1), UIControlStateNormal);
    button->sizeToFit();
    CGSize buttonSize = button->frame().size;
    // Its right edge overlaps the arrow by 8 points.
    double right = arrow->frame().minX() + 8;
    button->setFrame(CGRectMake(right - buttonSize.width, (h - buttonSize.height) / 2, buttonSize.width, buttonSize.height));
    std::weak_ptr<HomePageRecommendHeaderView> weak = sharedAs<HomePageRecommendHeaderView>();
    // The capture is weak, so the button, which the header holds as a subview, does not keep the
    // header alive.
    button->addTarget(this, [weak](UIControl*) {
        if (auto header = weak.lock())
            header->moreButtonClick();
    }, UIControlEventTouchUpInside);
    addSubview(button);
}

void HomePageRecommendHeaderView::moreButtonClick()
{
    if (moreButtonClickBlock_)
        moreButtonClickBlock_();
}
