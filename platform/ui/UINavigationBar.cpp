/*
 * Lays the bar out for the navigation item it shows: a system back button, left and right item
 * views packed in from the edges, and a title centred on the bar, all taken down and placed again
 * on every layout. Text and image items get buttons that are made once and cached by item in
 * itemViews_; custom views are used as they are. The bar and its top item point at each other, and
 * each one clears the other's link when it is destroyed. seenText and displayText describe the bar
 * as text.
 */
#include "platform/ui/UINavigationBar.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"

namespace {

// Gap, in points, between the bar's edges and the first left item and the last right item.
constexpr double margin = 16;

// The first picture that `view` or a visible view in it shows; empty when none.
std::string shownImageName(const UIView& view)
{
    // A hidden or nearly transparent view (alpha at most 0.01) shows nothing, and neither do its
    // subviews. The search is depth-first, so a view's own picture wins over any picture in its
    // children.
    if (view.isHidden() || view.alpha() <= 0.01)
        return {};
    if (std::string name = view.displayImageName(); !name.empty())
        return name;
    for (const auto& child : view.subviews()) {
        if (std::string name = shownImageName(*child); !name.empty())
            return name;
    }
    return {};
}

} // namespace

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::whiteColor());
}

UINavigationBar::~UINavigationBar()
{
    // The item may outlive the bar, so its link back to the bar is cleared.
    if (top_)
        top_->bar_ = nullptr;
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image)
{
    // A null image counts as not opaque, so removing the background makes the bar translucent
    // again.
    bool opaque = image && image->isOpaque();
    backgroundImage_ = std::move(image);
    setTranslucent(!opaque);
}

void UINavigationBar::setTranslucent(bool translucent)
{
    // The owner's action runs only on a real change, so setting the same value again does not lay
    // the content out again.
    if (translucent_ == translucent)
        return;
    translucent_ = translucent;
    if (translucencyAction_)
        translucencyAction_();
}

void UINavigationBar::setItems(UINavigationItem* top, UINavigationItem* back)
{
    // The previous top item stops pointing at this bar before the new one is linked; passing the
    // same top item again keeps its link.
    if (top_ && top_ != top)
        top_->bar_ = nullptr;
    top_ = top;
    back_ = back;
    if (top_)
        top_->bar_ = this;
    // Layout happens at once, so the views for the new items are in place when this returns.
    setNeedsLayout();
    layoutIfNeeded();
}

void UINavigationBar::forgetItem(UINavigationItem* item)
{
    if (top_ == item)
        top_ = nullptr;
    if (back_ == item)
        back_ = nullptr;
}

bool UINavigationBar::showsBackButton() const
{
    // There is no back button on the root screen (no back item), when the top item hides it, or
    // when left items replace it and are not marked to supplement it.
    if (!top_ || !back_ || top_->hidesBackButton())
        return false;
    return top_->leftBarButtonItems().empty() || top_->leftItemsSupplementBackButton();
}

UIButton* UINavigationBar::backButton() const
{
    return showsBackButton() ? backButton_.get() : nullptr;
}

std::vector<UIView*> UINavigationBar::leftItemViews() const
{
    return left_;
}

std::vector<UIView*> UINavigationBar::rightItemViews() const
{
    return right_;
}

std::shared_ptr<UIView> UINavigationBar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item)
{
    // Custom views are returned as they are and never cached, so their own taps keep working.
    if (auto custom = item->customView())
        return custom;
    for (auto& [known, view] : itemViews_) {
        if (known == item.get())
            return view;
    }
    auto button = std::make_shared<UIButton>(CGRect{}, UIButtonType::System);
    button->setTitle(item->title(), UIControlStateNormal);
    if (item->image())
        button->setImage(item->image(), UIControlStateNormal);
    // The button holds the item weakly, so a cached button does not keep a removed item alive; a
    // tap after the item is gone does nothing.
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button->addTarget(this, [weakItem](UIControl*) {
        if (auto strong = weakItem.lock())
            strong->performAction();
    }, UIControlEventTouchUpInside);
    CGSize size = button->sizeThatFits({});
    // The button is always 30 points high and at least 30 wide: a title that measures 24 wide
    // still gets a 30-wide button.
    button->setFrame(CGRectMake(0, 0, std::max(size.width, 30.0), 30));
    itemViews_.emplace_back(item.get(), button);
    return button;
}

void UINavigationBar::layoutSubviews()
{
    // Take down what the last layout placed; custom views are placed again below.
    for (auto& view : placed_) {
        // Only views still inside this bar are removed; a custom view that has been moved
        // elsewhere is left where it is.
        if (view->superview() == this)
            view->removeFromSuperview();
    }
    placed_.clear();
    left_.clear();
    right_.clear();
    if (!top_)
        return;
    // Buttons of items that are no longer shown are dropped.
    std::erase_if(itemViews_, [this](const auto& entry) {
        for (const auto* list : {&top_->leftBarButtonItems(), &top_->rightBarButtonItems()}) {
            for (const auto& item : *list) {
                if (item.get() == entry.first)
                    return false;
            }
        }
        return true;
    });

    double height = bounds().height();
    double x = margin;
    if (showsBackButton()) {
        if (!backButton_) {
            backButton_ = std::make_shared<UIButton>(CGRect{}, UIButtonType::System);
            backButton_->addTarget(this, [this](UIControl*) {
                if (backAction_)
                    backAction_();
            }, UIControlEventTouchUpInside);
        }
        // The back item's own back bar button item names the button when it has one; otherwise the
        // back item's title does.
        std::string title = back_->backBarButtonItem() ? back_->backBarButtonItem()->title() : back_->title();
        // Empty titles and titles longer than 12 bytes fall back to 返回. size() counts UTF-8 bytes,
        // so a Chinese title of five characters (15 bytes) already falls back.
        backButton_->setTitle("< " + (title.empty() || title.size() > 12 ? std::string("返回") : title),
                              UIControlStateNormal);
        CGSize size = backButton_->sizeThatFits({});
        // Placed at x 8 and centred vertically in a 30-point row; the first left item then starts
        // 8 points after it instead of at the margin.
        backButton_->setFrame(CGRectMake(8, (height - 30) / 2, size.width, 30));
        place(backButton_);
        x = backButton_->frame().maxX() + 8;
    }
    for (const auto& item : top_->leftBarButtonItems()) {
        // A space item only moves the cursor by its width and has no view, so it is absent from
        // left_.
        if (item->isSpace()) {
            x += item->width();
            continue;
        }
        auto view = viewForItem(item);
        CGRect f = view->frame();
        view->setFrame(CGRectMake(x, (height - f.height()) / 2, f.width(), f.height()));
        place(view);
        left_.push_back(view.get());
        x += f.width() + 8;
    }
    double right = bounds().width() - margin;
    // Right items are placed from the right edge inward, so the first item in the list is the
    // rightmost.
    for (const auto& item : top_->rightBarButtonItems()) {
        if (item->isSpace()) {
            right -= item->width();
            continue;
        }
        auto view = viewForItem(item);
        CGRect f = view->frame();
        view->setFrame(CGRectMake(right - f.width(), (height - f.height()) / 2, f.width(), f.height()));
        place(view);
        right_.push_back(view.get());
        right -= f.width() + 8;
    }
    std::shared_ptr<UIView> title = top_->titleView();
    if (!title) {
        // The label is made once and reused. Its font and colour come from the title text
        // attributes, falling back to the bold 17-point system font and black.
        if (!titleLabel_)
            titleLabel_ = std::make_shared<UILabel>();
        auto label = titleLabel_;
        label->setText(top_->title());
        label->setFont(titleAttributes_.font.value_or(UIFont::boldSystemFontOfSize(17)));
        label->setTextColor(titleAttributes_.foregroundColor.value_or(UIColor::blackColor()));
        label->sizeToFit();
        title = label;
    }
    CGRect f = title->frame();
    // The title is centred on the whole bar width, not on the space the items leave: a 100-wide
    // title in a 375-wide bar starts at x 137.5.
    title->setFrame(CGRectMake((bounds().width() - f.width()) / 2, (height - f.height()) / 2, f.width(), f.height()));
    place(title);
}

void UINavigationBar::place(const std::shared_ptr<UIView>& view)
{
    // placed_ keeps a strong reference so that the next layout can take the view down again.
    addSubview(view);
    placed_.push_back(view);
}

std::string UINavigationBar::displayText() const
{
    if (!top_)
        return {};
    std::shared_ptr<UIView> titleView = top_->titleView();
    if (!titleView)
        return top_->title();
    std::string shown;
    // The texts of the title view are joined with single spaces.
    for (const std::string& text : titleView->shownTexts())
        shown += (shown.empty() ? "" : " ") + text;
    return shown;
}

std::string UINavigationBar::seenText() const
{
    if (!top_)
        return "bar";
    std::string title = "\"" + displayText() + "\"";
    // A title view without texts shows a picture, or nothing a person could name.
    if (std::shared_ptr<UIView> titleView = top_->titleView(); titleView && displayText().empty()) {
        std::string picture = shownImageName(*titleView);
        title = picture.empty() ? "[custom]" : "[" + picture + "]";
    }
    std::string line = "bar: " + title;
    std::string left;
    // The back button appears as [< back] whatever its real title is.
    if (showsBackButton())
        left += " [< back]";
    for (const auto& item : top_->leftBarButtonItems()) {
        if (!item->isSpace())
            left += " " + item->description();
    }
    if (!left.empty())
        line += " left:" + left;
    std::string right;
    for (const auto& item : top_->rightBarButtonItems()) {
        if (!item->isSpace())
            right += " " + item->description();
    }
    if (!right.empty())
        line += " right:" + right;
    return line;
}
