/*
 * Builds the banner row. initWithModel turns the products into picture URLs, and the views are
 * built lazily: layoutSubviews calls drawRect, which calls initSubViews once, at the first
 * laid-out size. Banners given before that are kept in imageList_ and passed to the carousel when
 * it is built. Taps on the carousel come back through onItemTapped to the click block.
 */
#include "app/home/HomePageHeaderCell.h"

#include "app/home/HomePageStyle.h"
#include "platform/net/RemoteImageLoader.h"

HomePageHeaderCell::HomePageHeaderCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
}

double HomePageHeaderCell::getHeightWithObject(const Value&)
{
    // For example, a screen height of 667 gives 667 * 430 / 1280 ≈ 224.1 points.
    return HomePageStyle::screenHeight() * 430 / 1280;
}

void HomePageHeaderCell::initWithModel(const std::vector<std::shared_ptr<ProductModel>>& list)
{
    // The list is rebuilt on each call. Before the carousel exists, only imageList_ changes, and
    // initSubViews picks it up later.
    imageList_.clear();
    for (const auto& product : list) {
        if (product)
            imageList_.push_back(product->bgImageUrl());
    }
    if (photoScrollView_)
        photoScrollView_->setImageUrls(imageList_);
}

void HomePageHeaderCell::setSelected(bool selected, bool animated)
{
    UITableViewCell::setSelected(selected, animated);
}

void HomePageHeaderCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    // Every layout pass reaches drawRect, so the views are built on the first layout.
    drawRect(bounds());
}

void HomePageHeaderCell::drawRect(CGRect rect)
{
    initSubViews(rect);
    staticImageView_->setImage(UIImage::imageNamed("slogan.png"));
}

void HomePageHeaderCell::initSubViews(CGRect rect)
{
    // The guard builds the views only once; later changes to the cell's size do not resize them.
    if (photoScrollView_)
        return;
    double w = rect.width(), h = rect.height();
    // The carousel is 12.5 points shorter than the cell, and the 25-point slogan view at the
    // bottom overlaps its lower 12.5 points.
    photoScrollView_ = ImageCarousel::withRemoteImages(
        CGRectMake(0, 0, w, h - 12.5), HomePageStyle::placeholderImage(),
        [](const std::shared_ptr<UIImageView>& view, const std::string& url, std::shared_ptr<UIImage> placeholder) {
            RemoteImageLoader::shared().loadImage(view, url, std::move(placeholder));
        });
    photoScrollView_->setDelegate(
        std::shared_ptr<ImageCarouselDelegate>(sharedAs<HomePageHeaderCell>(), static_cast<ImageCarouselDelegate*>(this)));
    photoScrollView_->setDotsBottomOffset(4);
    photoScrollView_->setAutoScrolls(true);
    photoScrollView_->setScrollInterval(6);
    photoScrollView_->setImageUrls(imageList_);
    staticImageView_ = std::make_shared<UIImageView>(CGRectMake(10, h - 25, w - 20, 25));
    contentView()->addSubview(photoScrollView_);
    contentView()->addSubview(staticImageView_);
}

void HomePageHeaderCell::onItemTapped(ImageCarousel*, long index)
{
    // A tap is ignored when no block is set.
    if (imageClickBlock_)
        imageClickBlock_(index);
}
