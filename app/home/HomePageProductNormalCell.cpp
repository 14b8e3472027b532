/*
 * Builds and fills the normal article cell. fromNib lays out a 130×83 picture and a three-line
 * title beside it on a 375×111 base, hands both to the base class through buildNib, then awakes
 * the cell. initWithModel loads the article's picture and sets the title as plain text, and does
 * nothing for a null model.
 */
#include "app/home/HomePageProductNormalCell.h"

#include "app/home/HomePageStyle.h"

#include <cmath>

std::shared_ptr<HomePageProductNormalCell> HomePageProductNormalCell::fromNib()
{
    auto cell = std::make_shared<HomePageProductNormalCell>();
    auto picture = std::make_shared<UIImageView>(CGRectMake(10, 18, 130, 83));
    auto title = std::make_shared<UILabel>(CGRectMake(150, 18, 215, 66));
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    title->setNumberOfLines(3);
    title->setFont(UIFont::systemFontOfSize(16));
    title->setTextColor(HomePageStyle::darkTextColor());
    cell->buildNib({375, 111}, picture, title);
    cell->awakeFromNib();
    return cell;
}

HomePageProductNormalCell::HomePageProductNormalCell(std::string reuseIdentifier)
    : HomePageArticleCell(std::move(reuseIdentifier))
{
}

double HomePageProductNormalCell::getHeightWithObject(const Value&)
{
    // On a 667-point screen this is 667×214/1280 = 111.5, truncated to 111, the layout's row
    // height.
    return std::trunc(HomePageStyle::screenHeight() * 214 / 1280);
}

void HomePageProductNormalCell::initWithModel(const std::shared_ptr<ArticleModel>& article)
{
    if (!article)
        return;
    loadPicture(*article);
    titleLabel()->setText(article->title());
}
