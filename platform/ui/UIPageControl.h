#pragma once

// UIPageControl: a row of dots, one per page, the current page's dot in its own colour. It only
// shows the state its owner sets (a carousel keeps it in step with its pages); taps on it change
// nothing. Hidden by itself when it has a single page and hidesForSinglePage is on.
// Ownership and thread as for every view.

#include "platform/ui/UIView.h"

class UIPageControl : public UIView {
public:
    explicit UIPageControl(CGRect frame = {});

    long numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(long pages);
    // Kept within 0 ... numberOfPages - 1.
    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
    // Whether the dots are shown at all: not hidden, and more than one page unless single pages show.
    bool showsDots() const;

    UIColor pageIndicatorTintColor() const { return pageColor_; }
    void setPageIndicatorTintColor(UIColor color) { pageColor_ = color; }
    UIColor currentPageIndicatorTintColor() const { return currentPageColor_; }
    void setCurrentPageIndicatorTintColor(UIColor color) { currentPageColor_ = color; }

    // The size the dots of `pages` pages take: 7-point dots, 9 points apart.
    static CGSize sizeForNumberOfPages(long pages);
    CGSize sizeThatFits(CGSize size) const override;
    // The dots as a person sees them, the current page's filled ("○●○○"); empty when not shown.
    std::string seenText() const override;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    long numberOfPages_ = 0;
    long currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    UIColor pageColor_ = UIColor::colorWithWhite(1, 0.5);
    UIColor currentPageColor_ = UIColor::whiteColor();
};
