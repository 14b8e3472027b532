#pragma once

// ImageCarousel: pages of pictures side by side in a horizontal paging scroll view, with page dots
// over the bottom edge. The carousel pages on its own every scrollInterval seconds of the platform
// clock (autoScrolls), the user may page by dragging, and a tap reports the page under the finger.
//
// With wrapsAround the page after the last is the first (and the one before the first the last):
// the scroll view then holds a copy of the last page before the first and of the first after the
// last, and jumps from a copy to the page it copies once the scrolling settles. Without it, paging
// stops at either end; automatic paging then rests on the last page.
//
// The delegate hears of a new page (onScrolled) once the scrolling that led to it has settled, and
// of taps (onItemTapped); indexes count from 0.
//
// Ownership: the carousel owns its scroll view, page views, dots and its paging timer (which holds
// the carousel weakly, so a carousel nobody keeps stops paging). The delegate is held weakly.
// Create it with a factory; main thread only.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScrollView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImageCarousel;

class ImageCarouselDelegate {
public:
    virtual ~ImageCarouselDelegate() = default;
    // The carousel now shows page `index`.
    virtual void onScrolled(ImageCarousel*, long /*index*/) {}
    // The user tapped page `index`.
    virtual void onItemTapped(ImageCarousel*, long /*index*/) {}
};

class ImageCarousel : public UIView, private UIScrollViewDelegate {
public:
    // How a remote carousel fills a page: shows `placeholder` in `view` at once and the picture at
    // `url` when it arrives (the app hands over the image loader, which lies above the views).
    using PictureLoader = std::function<void(const std::shared_ptr<UIImageView>& view, const std::string& url,
                                             std::shared_ptr<UIImage> placeholder)>;

    // Creation. Pages of pictures from the app's resources, named as UIImage::imageNamed takes them.
    static std::shared_ptr<ImageCarousel> withLocalImages(CGRect frame, std::vector<std::string> imageNames);
    // Pages of pictures loaded by URL through `loader`, each showing `placeholder` until its picture
    // arrives; it starts without pages until setImageUrls.
    static std::shared_ptr<ImageCarousel> withRemoteImages(CGRect frame, std::shared_ptr<UIImage> placeholder,
                                                           PictureLoader loader);
    ~ImageCarousel() override;

    // Pages
    long numberOfPages() const { return static_cast<long>(imageNames_.size()); }
    // The pages' picture names, or for a remote carousel their URLs.
    const std::vector<std::string>& imageNames() const { return imageNames_; }
    // Remote carousels: the URLs of the pages; setting them builds the pages anew (the current page
    // stays where it still exists). Ignored by a carousel of local pictures.
    const std::vector<std::string>& imageUrls() const { return imageNames_; }
    void setImageUrls(std::vector<std::string> urls);
    bool isRemote() const { return remote_; }
    long currentIndex() const { return currentIndex_; }
    // Shows page `index` (ignored when out of range); a change is reported to the delegate.
    void scrollToIndex(long index, bool animated);
    // The view of page `index` as the user sees it (for wrap-around carousels, not the copies).
    UIImageView* pageView(long index) const;

    // Behaviour
    bool wrapsAround() const { return wrapsAround_; }
    void setWrapsAround(bool wraps);
    bool autoScrolls() const { return autoScrolls_; }
    void setAutoScrolls(bool scrolls);
    // Seconds between automatic page changes (default 5); counted again from every change of page.
    double scrollInterval() const { return scrollInterval_; }
    void setScrollInterval(double seconds);
    // Distance of the dots' bottom edge from the carousel's bottom edge (default 10).
    double dotsBottomOffset() const { return dotsBottomOffset_; }
    void setDotsBottomOffset(double offset);

    std::weak_ptr<ImageCarouselDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ImageCarouselDelegate> delegate) { delegate_ = std::move(delegate); }

    // Parts, for the simulated user and tests
    UIScrollView& scrollView() { return *scrollView_; }
    UIPageControl& pageControl() { return *pageControl_; }

    void setFrame(CGRect frame) override;

private:
    explicit ImageCarousel(CGRect frame);
    void build(std::vector<std::string> imageNames);
    void showPicture(const std::shared_ptr<UIImageView>& view, const std::string& source);

    // Page views and geometry
    void rebuildPages();
    void placeDots();
    bool usesCopies() const { return wrapsAround_ && numberOfPages() > 1; }
    // Position of page `index` in the scroll view, counting the leading copy.
    long slotOfIndex(long index) const { return usesCopies() ? index + 1 : index; }
    double pageWidth() const { return bounds().width(); }

    // Settling on a page
    void settle();
    void showSlot(long slot, bool animated);
    void pageChanged(long index);

    // Automatic paging
    void restartTimer();
    void advance();

    // Taps
    void tapped();

    // UIScrollViewDelegate
    void scrollViewWillBeginDragging(UIScrollView*) override;
    void scrollViewDidEndDragging(UIScrollView*, bool willDecelerate) override;

    std::vector<std::string> imageNames_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::vector<std::shared_ptr<UIImageView>> slotViews_;
    std::shared_ptr<Timer> timer_;
    std::weak_ptr<ImageCarouselDelegate> delegate_;
    std::shared_ptr<UIImage> placeholder_;  // remote carousels only
    PictureLoader loader_;                  // remote carousels only
    bool remote_ = false;
    long currentIndex_ = 0;
    double scrollInterval_ = 5;
    double dotsBottomOffset_ = 10;
    bool wrapsAround_ = true;
    bool autoScrolls_ = true;
};
