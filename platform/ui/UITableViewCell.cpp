/*
 * Builds one table row as a view: a content view that fills the cell beside any accessory, the
 * text label, detail label and image view made into it on first use, and an accessory and
 * background view set from outside. layoutSubviews first shrinks the content view by the
 * accessory's width, then lays out the image, text and detail inside it. seenText sums the row up
 * in one line: the row's name, taken from its table's indexPathForCell, then the texts it shows,
 * or, when there are none, the pictures and marks of its visible subviews.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/ui/UITableView.h"

namespace {

// What a row without texts shows instead: the pictures and other seen marks (page dots) of the views
// inside `clip`, the part of the window that clipping views leave visible (a carousel shows one page).
void collectPictures(const UIView& view, CGRect clip, std::vector<std::string>& shown)
{
    // A hidden or all but transparent view is skipped together with its whole subtree.
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    // With nullptr as the target the rect is in window coordinates, so it can be compared with
    // clip; a view wholly outside the clip is skipped along with its children.
    CGRect inWindow = view.convertRectToView(view.bounds(), nullptr);
    if (!inWindow.intersects(clip))
        return;
    // Only a clipping view narrows what its children may show. For example, a 320-wide carousel at
    // x 0 with its second page at x 320 to 640 leaves that page outside the clip, so only the
    // first page is collected.
    if (view.clipsToBounds())
        clip = clip.intersection(inWindow);
    // The view's own seen text takes the place of its image name; either way its children are
    // still visited.
    if (std::string seen = view.seenText(); !seen.empty())
        shown.push_back(std::move(seen));
    else if (std::string image = view.displayImageName(); !image.empty())
        shown.push_back("[" + image + "]");
    for (const auto& child : view.subviews())
        collectPictures(*child, clip, shown);
}

} // namespace

// Cell and content view both start at 320 by 44; layoutSubviews later sizes the content view from
// the cell's bounds.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier))
    , contentView_(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44)))
{
    setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);
}

UILabel* UITableViewCell::textLabel()
{
    // The label exists only once this getter is called, so a cell that never asks for it shows
    // none; setNeedsLayout lets the next layout place it.
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_.get();
}

UILabel* UITableViewCell::detailTextLabel()
{
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<UILabel>();
        detailTextLabel_->setFont(UIFont::systemFontOfSize(style_ == UITableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(UIColor::grayColor());
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_.get();
}

UIImageView* UITableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        // Index 0 keeps the image below the labels already in the content view.
        contentView_->insertSubviewAtIndex(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_.get();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view)
{
    replaceSubview(accessoryView_, std::move(view));
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view)
{
    // Index 0 puts the background beneath the content view.
    replaceSubview(backgroundView_, std::move(view), 0);
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
}

void UITableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
}

void UITableViewCell::layoutSubviews()
{
    CGRect b = bounds();
    // A custom accessory takes its own width plus 15, a standard accessory type 33, and none 0; a
    // 320-wide cell with a checkmark leaves a content view 287 wide.
    double accessoryWidth = accessoryView_ ? accessoryView_->frame().width() + 15
                            : accessoryType_ != UITableViewCellAccessoryType::None ? 33 : 0;
    contentView_->setFrame(CGRectMake(0, 0, b.width() - accessoryWidth, b.height()));
    if (accessoryView_) {
        CGRect f = accessoryView_->frame();
        accessoryView_->setFrame(CGRectMake(b.width() - f.width() - 15, (b.height() - f.height()) / 2, f.width(), f.height()));
    }
    if (backgroundView_)
        backgroundView_->setFrame(b);
    // The standard styles: image at the left, the text after it, the detail beside or below it.
    CGRect content = contentView_->bounds();
    // With a 40-wide image, x becomes 15 + 40 + 15 = 70, and the labels are 287 - 70 - 15 = 202
    // wide in that checkmark cell; the width never drops below 0.
    double x = 15;
    if (imageView_ && imageView_->image()) {
        CGSize size = imageView_->image()->size();
        imageView_->setFrame(CGRectMake(15, (content.height() - size.height) / 2, size.width, size.height));
        x = imageView_->frame().maxX() + 15;
    }
    double width = std::max(0.0, content.width() - x - 15);
    // The height is split into halves only when the style is Subtitle and the detail label has
    // been made; otherwise each label spans the full height.
    bool subtitle = style_ == UITableViewCellStyle::Subtitle && detailTextLabel_;
    if (textLabel_)
        textLabel_->setFrame(CGRectMake(x, 0, width, subtitle ? content.height() / 2 : content.height()));
    if (detailTextLabel_) {
        if (subtitle)
            detailTextLabel_->setFrame(CGRectMake(x, content.height() / 2, width, content.height() / 2));
        else
            detailTextLabel_->setFrame(CGRectMake(x, 0, width, content.height()));
    }
}

std::string UITableViewCell::seenText() const
{
    std::vector<std::string> texts = shownTexts();
    // Pictures are searched for only when the row shows no text, clipped to the cell's own rect in
    // the window.
    if (texts.empty()) {
        for (const auto& child : subviews())
            collectPictures(*child, convertRectToView(bounds(), nullptr), texts);
    }
    // This gives, for example, "row 1.2: a | b", or just "row 1.2:" when nothing is shown.
    std::string line = rowLabel() + ":";
    for (size_t i = 0; i < texts.size(); ++i)
        line += (i ? " | " : " ") + texts[i];
    return line;
}

std::string UITableViewCell::rowLabel() const
{
    std::string label = "row";
    // Only a cell whose direct superview is a table gets its index path; a table that does not
    // know the cell leaves plain "row".
    if (auto* table = dynamic_cast<UITableView*>(superview())) {
        if (auto path = table->indexPathForCell(this))
            label += " " + path->description();
    }
    return label;
}

void UITableViewCell::descriptionExtras(std::vector<std::string>& extras) const
{
    if (!reuseIdentifier_.empty())
        extras.push_back("reuse=" + reuseIdentifier_);
    if (selected_)
        extras.push_back("selected");
}
