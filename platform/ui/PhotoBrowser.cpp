/*
 * Shows one item at a time from a weakly held source. reload asks the source for the count and the
 * current item and keeps the index in range. show then puts the title, image and caption into the
 * views built in viewDidLoad. The next, previous and index setters change the index and reload.
 */
#include "platform/ui/PhotoBrowser.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"

PhotoBrowser::PhotoBrowser(std::weak_ptr<PhotoBrowserSource> source) : source_(std::move(source)) {}

void PhotoBrowser::viewDidLoad()
{
    CGRect bounds = view()->bounds();
    view()->setBackgroundColor(UIColor::blackColor());
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setFrame(bounds);
    view()->addSubview(imageView_);
    captionLabel_ = std::make_shared<UILabel>();
    captionLabel_->setFrame({0, bounds.size.height - 60, bounds.size.width, 40});
    captionLabel_->setTextAlignment(NSTextAlignment::Center);
    captionLabel_->setTextColor(UIColor::whiteColor());
    view()->addSubview(captionLabel_);
    // Done dismisses from the navigation controller when the browser is in one, else from the
    // browser itself.
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withTitle("完成", UIBarButtonItemStyle::Done, [this](UIBarButtonItem*) {
        UIViewController* shown = navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
        shown->dismissViewControllerAnimated(true);
    }));
    // Shows what reload has already set; before any reload the count is zero, so the title is
    // empty and no image shows.
    show();
}

void PhotoBrowser::reload()
{
    std::shared_ptr<PhotoBrowserSource> source = source_.lock();
    count_ = source ? source->numberOfItems(*this) : 0;
    // Example: index 5 with a source that now has 3 items falls to 2; with no items it becomes 0.
    if (index_ >= count_)
        index_ = count_ ? count_ - 1 : 0;
    // A source that has gone away gives a count of 0, so the source is live whenever itemAt is
    // reached.
    item_ = count_ ? source->itemAt(*this, index_) : nullptr;
    show();
}

void PhotoBrowser::setCurrentPhotoIndex(size_t index)
{
    index_ = index;
    reload();
}

void PhotoBrowser::showNext()
{
    if (index_ + 1 < count_)
        setCurrentPhotoIndex(index_ + 1);
}

void PhotoBrowser::showPrevious()
{
    if (index_ > 0)
        setCurrentPhotoIndex(index_ - 1);
}

void PhotoBrowser::show()
{
    setTitle(count_ ? std::to_string(index_ + 1) + " / " + std::to_string(count_) : std::string());
    // reload may run before the view loads: the title is still set, and the views catch up when
    // viewDidLoad calls show.
    if (!imageView_)
        return;
    imageView_->setImage(item_ ? item_->image() : nullptr);
    captionLabel_->setText(item_ ? item_->caption() : std::string());
}

std::string PhotoBrowser::descriptionLine() const
{
    return "PhotoBrowser " + title();
}
