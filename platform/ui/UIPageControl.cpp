/*
 * Keeps a page count and a current page clamped into range, and derives the control's size, its
 * dot text and its description from them. Dots show only when the view is visible and has pages,
 * and either has more than one page or does not hide a single page.
 */
#include "platform/ui/UIPageControl.h"

#include <algorithm>

namespace {
constexpr double kDotSize = 7;
constexpr double kDotSpacing = 9;
constexpr double kHeight = 37;
} // namespace

UIPageControl::UIPageControl(CGRect frame) : UIView(frame) {}

void UIPageControl::setNumberOfPages(long pages)
{
    numberOfPages_ = std::max(0L, pages);
    // Re-applying the current page pulls it back into range: with 5 pages on page 4, setting 3
    // pages moves it to page 2.
    setCurrentPage(currentPage_);
}

void UIPageControl::setCurrentPage(long page)
{
    // With no pages the upper bound is max(0, -1) = 0, so the page rests at 0.
    currentPage_ = std::clamp(page, 0L, std::max(0L, numberOfPages_ - 1));
}

bool UIPageControl::showsDots() const
{
    if (isHidden() || numberOfPages_ == 0)
        return false;
    return numberOfPages_ > 1 || !hidesForSinglePage_;
}

CGSize UIPageControl::sizeForNumberOfPages(long pages)
{
    if (pages <= 0)
        return {0, kHeight};
    // Three pages: 3 * 7 + 2 * 9 = 39 points wide; the height is 37 whatever the count.
    return {pages * kDotSize + (pages - 1) * kDotSpacing, kHeight};
}

CGSize UIPageControl::sizeThatFits(CGSize) const
{
    return sizeForNumberOfPages(numberOfPages_);
}

std::string UIPageControl::seenText() const
{
    if (!showsDots())
        return {};
    std::string dots;
    for (long page = 0; page < numberOfPages_; ++page)
        dots += page == currentPage_ ? "●" : "○";
    return dots;
}

void UIPageControl::descriptionExtras(std::vector<std::string>& extras) const
{
    if (!showsDots()) {
        extras.push_back("dots hidden");
        return;
    }
    extras.push_back("page=" + std::to_string(currentPage_ + 1) + "/" + std::to_string(numberOfPages_));
}
