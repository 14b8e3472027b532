/*
 * Builds and fills the large article cell. fromNib lays out a picture, a two-line white title and
 * a shade image in code on a 375×181 base, hands picture and title to the base class through
 * buildNib, then awakes the cell. initWithModel loads the article's picture and sets the title as
 * attributed text with 4 points between lines. It then resizes the label to fit that text.
 */
#include "app/home/HomePageProductMainCell.h"

#include "app/home/HomePageStyle.h"

#include <cmath>

namespace {

// Sits 12 points inside the picture on each side: the picture spans 10 to 365 and the title spans
// 22 to 353.
constexpr double kTitleWidth = 331;

} // namespace

std::shared_ptr<HomePageProductMainCell> HomePageProductMainCell::fromNib()
{
    auto cell = std::make_shared<HomePageProductMainCell>();
    auto picture = std::make_shared<UIImageView>(CGRectMake(10, 18, 355, 153));
    picture->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto title = std::make_shared<UILabel>(CGRectMake(22, 118, kTitleWidth, 44));
    title->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    title->setNumberOfLines(2);
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextColor(UIColor::whiteColor());
    cell->buildNib({375, 181}, picture, title);

    auto shade = std::make_shared<UIImageView>(CGRectMake(10, 93, 355, 78));
    shade->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    shade->setImage(UIImage::imageNamed("article_shade.png"));
    // Placed directly above the picture in the content view's order, so the shade darkens the
    // picture's lower part.
    cell->contentView()->insertSubviewAboveSubview(shade, picture.get());
    cell->setDarkView(shade);
    cell->awakeFromNib();
    return cell;
}

HomePageProductMainCell::HomePageProductMainCell(std::string reuseIdentifier)
    : HomePageArticleCell(std::move(reuseIdentifier))
{
}

double HomePageProductMainCell::getHeightWithObject(const Value&)
{
    // On a 667-point screen this is 667×348/1280 = 181.33, truncated to 181, the layout's row
    // height.
    return std::trunc(HomePageStyle::screenHeight() * 348 / 1280);
}

void HomePageProductMainCell::initWithModel(const std::shared_ptr<ArticleModel>& article)
{
    if (!article)
        return;
    loadPicture(*article);
    NSAttributedString title(article->title());
    NSTextAttributes spacing;
    spacing.lineSpacing = 4;
    title.addAttributes(spacing, {0, title.length()});
    auto label = titleLabel();
    label->setAttributedText(std::move(title));
    // Fitted to the text within the interface file's width, not to the last title's width.
    CGRect frame = label->frame();
    // Only the size is replaced; the origin the layout gave the label stays as it was.
    frame.size = label->sizeThatFits({kTitleWidth, 0});
    label->setFrame(frame);
}
