/*
 * Builds and runs the paging carousel. The factories make it under a shared_ptr and then call
 * build, which creates the scroll view, tap recognizer and dots and lays out the pages.
 * rebuildPages turns the page list into slot views, with a copy at each end when wrapping. settle
 * maps a scroll position back to a page index, jumps off copies, and passes the index to
 * pageChanged, which records it, moves the dots and tells the delegate. restartTimer drops and
 * reschedules the repeating paging timer after each programmatic or user page change.
 */
#include "platform/ui/ImageCarousel.h"

#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<ImageCarousel> ImageCarousel::withLocalImages(CGRect frame, std::vector<std::string> imageNames)
{
    // The carousel is held by a shared_ptr before build runs, because build and restartTimer take
    // shared and weak handles of it through sharedAs; the private constructor makes every carousel
    // go through a factory.
    std::shared_ptr<ImageCarousel> carousel(new ImageCarousel(frame));
    carousel->build(std::move(imageNames));
    return carousel;
}

std::shared_ptr<ImageCarousel> ImageCarousel::withRemoteImages(CGRect frame, std::shared_ptr<UIImage> placeholder,
                                                               PictureLoader loader)
{
    std::shared_ptr<ImageCarousel> carousel(new ImageCarousel(frame));
    // Set before build so that showPicture and setImageUrls treat the carousel as remote;
    // build({}) leaves it with zero pages, no slot views and no timer until setImageUrls.
    carousel->remote_ = true;
    carousel->placeholder_ = std::move(placeholder);
    carousel->loader_ = std::move(loader);
    carousel->build({});
    return carousel;
}

ImageCarousel::ImageCarousel(CGRect frame) : UIView(frame) {}

ImageCarousel::~ImageCarousel() = default;

void ImageCarousel::build(std::vector<std::string> imageNames)
{
    imageNames_ = std::move(imageNames);
    setClipsToBounds(true);

    // The scroll view fills the carousel, so one page is exactly the carousel's width (pageWidth).
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    // The scroll view's delegate is this carousel, reached through its private base.
    auto self = sharedAs<ImageCarousel>();
    scrollView_->setDelegate(std::shared_ptr<UIScrollViewDelegate>(self, static_cast<UIScrollViewDelegate*>(this)));

    std::weak_ptr<ImageCarousel> weak = self;
    // The recognizer holds the carousel only weakly; a tap that arrives after the carousel is gone
    // does nothing.
    scrollView_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer*) {
        if (auto carousel = weak.lock())
            carousel->tapped();
    }));

    pageControl_ = std::make_shared<UIPageControl>();
    pageControl_->setHidesForSinglePage(true);
    // The dots only show the current page and take no touches.
    pageControl_->setUserInteractionEnabled(false);

    addSubview(scrollView_);
    addSubview(pageControl_);
    // Both subviews must exist before rebuildPages, which fills the scroll view and sizes the
    // dots.
    rebuildPages();
    restartTimer();
}

// Pages

void ImageCarousel::scrollToIndex(long index, bool animated)
{
    // The index counts real pages; slotOfIndex then adds the leading copy's offset when there is
    // one.
    if (index < 0 || index >= numberOfPages())
        return;
    showSlot(slotOfIndex(index), animated);
    restartTimer();
}

void ImageCarousel::setImageUrls(std::vector<std::string> urls)
{
    if (!remote_)
        return;
    imageNames_ = std::move(urls);
    rebuildPages();
    restartTimer();
}

UIImageView* ImageCarousel::pageView(long index) const
{
    if (index < 0 || index >= numberOfPages())
        return nullptr;
    // slotOfIndex skips the leading copy, so this is the real page's view and never a copy of it.
    return slotViews_[slotOfIndex(index)].get();
}

// Behaviour

void ImageCarousel::setWrapsAround(bool wraps)
{
    if (wraps == wrapsAround_)
        return;
    wrapsAround_ = wraps;
    // Rebuilding adds or drops the two copies; the current page is kept.
    rebuildPages();
}

void ImageCarousel::setAutoScrolls(bool scrolls)
{
    autoScrolls_ = scrolls;
    restartTimer();
}

void ImageCarousel::setScrollInterval(double seconds)
{
    scrollInterval_ = seconds;
    restartTimer();
}

void ImageCarousel::setDotsBottomOffset(double offset)
{
    dotsBottomOffset_ = offset;
    placeDots();
}

void ImageCarousel::setFrame(CGRect frame)
{
    CGSize oldSize = this->frame().size;
    UIView::setFrame(frame);
    // Only a change of size needs new pages, since page width follows the carousel's width; before
    // build there is no scroll view to rebuild.
    if (scrollView_ && !(oldSize == frame.size))
        rebuildPages();
}

// Page views and geometry

void ImageCarousel::rebuildPages()
{
    for (auto& view : slotViews_)
        view->removeFromSuperview();
    slotViews_.clear();

    long count = numberOfPages();
    // The current page survives when it still exists, else it becomes the last one, e.g. index 4
    // becomes 2 when three URLs are set; with no pages it is 0.
    currentIndex_ = std::clamp(currentIndex_, 0L, std::max(0L, count - 1));
    std::vector<long> slots;
    // Example: three pages with wrapping give slots showing pictures 2, 0, 1, 2, 0, that is five
    // views and a content width of five pages.
    if (usesCopies())
        slots.push_back(count - 1);
    for (long index = 0; index < count; ++index)
        slots.push_back(index);
    if (usesCopies())
        slots.push_back(0);

    double width = pageWidth();
    double height = bounds().height();
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        auto view = std::make_shared<UIImageView>(CGRectMake(slot * width, 0, width, height));
        // A copy shows the same source as its page, fetched again through showPicture.
        showPicture(view, imageNames_[slots[slot]]);
        view->setContentMode(UIViewContentMode::ScaleAspectFill);
        view->setClipsToBounds(true);
        scrollView_->addSubview(view);
        slotViews_.push_back(view);
    }

    scrollView_->setFrame(bounds());
    scrollView_->setContentSize({slots.size() * width, height});
    // Starts on the current page's own slot, e.g. slot 1 for page 0 when copies lead.
    scrollView_->setContentOffset({slotOfIndex(currentIndex_) * width, 0});
    pageControl_->setNumberOfPages(count);
    pageControl_->setCurrentPage(currentIndex_);
    placeDots();
}

void ImageCarousel::showPicture(const std::shared_ptr<UIImageView>& view, const std::string& source)
{
    // Local pictures come from resources; remote ones go through the loader, or show just the
    // placeholder when there is no loader.
    if (!remote_)
        view->setImage(UIImage::imageNamed(source));
    else if (loader_)
        loader_(view, source, placeholder_);
    else
        view->setImage(placeholder_);
}

void ImageCarousel::placeDots()
{
    // Centres the dots horizontally: with a 320 x 200 carousel, dots 60 x 20 and offset 10, they
    // sit at (130, 170).
    CGSize size = UIPageControl::sizeForNumberOfPages(numberOfPages());
    pageControl_->setFrame(CGRectMake((bounds().width() - size.width) / 2,
                                      bounds().height() - dotsBottomOffset_ - size.height, size.width, size.height));
}

// Settling on a page

void ImageCarousel::showSlot(long slot, bool animated)
{
    // The settle that follows reads the new offset to work out the page and report it.
    scrollView_->setContentOffset({slot * pageWidth(), 0}, animated);
    settle();
}

// Snaps the scroll view to the nearest page, leaves a copy for the page it copies, and reports the
// page when it changed.
void ImageCarousel::settle()
{
    long count = numberOfPages();
    double width = pageWidth();
    // With no pages or a zero width there is no slot to snap to, and the clamp below would have no
    // valid range.
    if (count == 0 || width <= 0)
        return;
    long slots = static_cast<long>(slotViews_.size());
    // Rounds to the nearest slot: an offset of 1.6 page widths gives slot 2.
    long slot = std::clamp(static_cast<long>(std::lround(scrollView_->contentOffset().x / width)), 0L, slots - 1);
    long index = slot;
    // With copies, slot 0 shows the last page and the final slot the first; others are shifted by
    // one. Example, three pages: slot 4 becomes page 0, and the offset jumps back to slot 1.
    if (usesCopies()) {
        if (slot == 0)
            index = count - 1;
        else if (slot == slots - 1)
            index = 0;
        else
            index = slot - 1;
    }
    // Also snaps real pages to an exact page boundary, not only copies.
    scrollView_->setContentOffset({slotOfIndex(index) * width, 0});
    pageChanged(index);
}

void ImageCarousel::pageChanged(long index)
{
    // The delegate hears only of actual changes, so re-settling on the same page stays silent.
    if (index == currentIndex_)
        return;
    currentIndex_ = index;
    pageControl_->setCurrentPage(index);
    if (auto delegate = delegate_.lock())
        delegate->onScrolled(this, index);
}

// Automatic paging

void ImageCarousel::restartTimer()
{
    timer_.reset();
    // Dropping the old timer first means each call starts a fresh interval; no timer runs for
    // fewer than two pages, a non-positive interval, or while the user drags.
    if (!autoScrolls_ || numberOfPages() < 2 || scrollInterval_ <= 0 || scrollView_->isDragging())
        return;
    std::weak_ptr<ImageCarousel> weak = sharedAs<ImageCarousel>();
    // The timer repeats and holds the carousel weakly, so it pages only while something else keeps
    // the carousel.
    timer_ = Timer::scheduled(scrollInterval_, true, [weak] {
        if (auto carousel = weak.lock())
            carousel->advance();
    });
}

void ImageCarousel::advance()
{
    long next = currentIndex_ + 1;
    if (next < numberOfPages()) {
        // Automatic paging does not restart the timer; the repeating timer keeps its own rhythm.
        showSlot(slotOfIndex(next), true);
        return;
    }
    // Past the last page: on to the copy of the first, which settles as the first.
    if (usesCopies())
        showSlot(static_cast<long>(slotViews_.size()) - 1, true);
}

// Taps

void ImageCarousel::tapped()
{
    if (numberOfPages() == 0)
        return;
    // Reports the settled page, which is the one filling the view.
    if (auto delegate = delegate_.lock())
        delegate->onItemTapped(this, currentIndex_);
}

// UIScrollViewDelegate

void ImageCarousel::scrollViewWillBeginDragging(UIScrollView*)
{
    // Stops automatic paging while the finger moves the pages.
    timer_.reset();
}

void ImageCarousel::scrollViewDidEndDragging(UIScrollView*, bool)
{
    // Settles at once whether or not the scroll view will keep decelerating, then restarts the
    // interval.
    settle();
    restartTimer();
}
