/*
 * Shared construction for the article cells. buildNib sizes the cell, puts the 8-point separator
 * band, the picture and the title into the content view, and stores them as weak outlets. The
 * content view owns those views. awakeFromNib then styles the outlets through them, so it must run
 * after buildNib. loadPicture also needs the picture outlet to be set.
 */
#include "app/home/HomePageArticleCell.h"

#include "app/home/HomePageStyle.h"
#include "platform/net/RemoteImageLoader.h"

HomePageArticleCell::HomePageArticleCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

void HomePageArticleCell::buildNib(CGSize size, const std::shared_ptr<UIImageView>& picture,
                                   const std::shared_ptr<UILabel>& title)
{
    setFrame(CGRectMake(0, 0, size.width, size.height));
    contentView()->setFrame(bounds());
    // The content view follows changes to the cell's size in both directions.
    contentView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->setBackgroundColor(UIColor::whiteColor());
    auto separator = std::make_shared<UIView>(CGRectMake(0, 0, size.width, 8));
    // The band stretches in width only and stays 8 points tall.
    separator->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Aspect fill can overflow the picture's frame; the clipping set in awakeFromNib hides the
    // overflow.
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    contentView()->addSubview(separator);
    contentView()->addSubview(picture);
    contentView()->addSubview(title);
    setSeparatorView(separator);
    setBgImageView(picture);
    setTitleLabel(title);
}

void HomePageArticleCell::awakeFromNib()
{
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    separatorView()->setBackgroundColor(HomePageStyle::lightGreyColor());
    bgImageView()->layer().setCornerRadius(3);
    bgImageView()->setClipsToBounds(true);
}

void HomePageArticleCell::setSelected(bool selected, bool animated)
{
    UITableViewCell::setSelected(selected, animated);
}

void HomePageArticleCell::loadPicture(const ArticleModel& article)
{
    // The placeholder shows until the remote image has loaded.
    RemoteImageLoader::shared().loadImage(bgImageView(), article.imageUrl(), HomePageStyle::placeholderImage());
}
