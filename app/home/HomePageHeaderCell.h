#pragma once

// The banner row of the home table: a carousel of the banners' pictures, paging on its own every
// 6 seconds, with the slogan picture over its bottom edge. Its views are built the first time the
// cell is drawn, at the size it is drawn in; banners given before that show from the first draw on.
// A tap on a page is reported through ImageClickBlock with the page's index.
//
// Ownership: the table owns the cell; the cell owns the carousel and the slogan view (in its content
// view) and is the carousel's delegate (held weakly there). Main thread only.

#include "app/home/ProductModel.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageCarousel.h"
#include "platform/ui/UITableViewCell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HomePageHeaderCell : public UITableViewCell, public ImageCarouselDelegate {
public:
    using ImageClick = std::function<void(int64_t index)>;

    explicit HomePageHeaderCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                std::string reuseIdentifier = "HomePageHeaderCell");

    // H x 430 / 1280.
    static double getHeightWithObject(const Value& object = {});

    // The banners: their pictures become the carousel's pages, in order; null entries are skipped.
    void initWithModel(const std::vector<std::shared_ptr<ProductModel>>& list);
    void setSelected(bool selected, bool animated = false) override;

    // Drawing: builds the views once, then sets the slogan picture.
    void drawRect(CGRect rect);
    // Builds the carousel and the slogan view in `rect` unless the carousel exists.
    void initSubViews(CGRect rect);

    // ImageCarouselDelegate: a tapped page.
    void onItemTapped(ImageCarousel* carousel, long index) override;

    // Properties
    std::shared_ptr<ImageCarousel> photoScrollView() const { return photoScrollView_; }
    void setPhotoScrollView(std::shared_ptr<ImageCarousel> carousel) { photoScrollView_ = std::move(carousel); }
    std::shared_ptr<UIImageView> staticImageView() const { return staticImageView_; }
    void setStaticImageView(std::shared_ptr<UIImageView> view) { staticImageView_ = std::move(view); }
    const std::vector<std::string>& imageList() const { return imageList_; }
    void setImageList(std::vector<std::string> list) { imageList_ = std::move(list); }
    const ImageClick& imageClickBlock() const { return imageClickBlock_; }
    void setImageClickBlock(ImageClick block) { imageClickBlock_ = std::move(block); }

    void layoutSubviews() override;

private:
    std::shared_ptr<ImageCarousel> photoScrollView_;
    std::shared_ptr<UIImageView> staticImageView_;
    std::vector<std::string> imageList_;
    ImageClick imageClickBlock_;
};
