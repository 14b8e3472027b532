#pragma once

// A full-screen browser of photos, one at a time: the bar shows which photo of how many ("1 / 3"),
// the view the photo (a picture, or the address of one). The person pages with showNext and
// showPrevious (a swipe) and closes it with "完成", which dismisses the browser's presented
// navigation controller. The settings the app makes (action button, arrows, grid, ...) are kept as
// the app set them; this headless browser has no sheet, grid or zoom to show them with.
//
// Ownership: created with std::make_shared; its source is held weakly. Main thread only.

#include "platform/ui/PhotoBrowserSource.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"

#include <memory>

class PhotoBrowser : public UIViewController {
public:
    explicit PhotoBrowser(std::weak_ptr<PhotoBrowserSource> source);
    PhotoBrowser(const PhotoBrowser&) = delete;
    PhotoBrowser& operator=(const PhotoBrowser&) = delete;

    // Settings
    bool displayActionButton = true;
    bool displayNavArrows = false;
    bool displaySelectionButtons = false;
    bool alwaysShowControls = false;
    bool wantsFullScreenLayout = true;
    bool zoomPhotosToFill = true;
    bool enableGrid = true;
    bool startOnGrid = false;

    // Photos
    // Asks the source again: the count, and the photo at the current index (kept within the count).
    void reload();
    size_t numberOfItems() const { return count_; }
    size_t currentIndex() const { return index_; }
    void setCurrentPhotoIndex(size_t index);
    const std::shared_ptr<PhotoBrowserItem>& currentItem() const { return item_; }
    void showNext();
    void showPrevious();

    void viewDidLoad() override;

protected:
    std::string descriptionLine() const override;

private:
    void show();

    std::weak_ptr<PhotoBrowserSource> source_;
    size_t count_ = 0;
    size_t index_ = 0;
    std::shared_ptr<PhotoBrowserItem> item_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> captionLabel_;
};
