#include "platform/ui/UITableViewCell.h"

#include "platform/ui/UITableView.h"

namespace {

// The texts a view and its visible subviews show, front to back order of the tree.
void collectTexts(const UIView& view, std::vector<std::string>& texts)
{
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    if (std::string text = view.displayText(); !text.empty())
        texts.push_back(text);
    for (const auto& child : view.subviews())
        collectTexts(*child, texts);
}

} // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier))
    , contentView_(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44)))
{
    setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);
}

UILabel* UITableViewCell::textLabel()
{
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
    double x = 15;
    if (imageView_ && imageView_->image()) {
        CGSize size = imageView_->image()->size();
        imageView_->setFrame(CGRectMake(15, (content.height() - size.height) / 2, size.width, size.height));
        x = imageView_->frame().maxX() + 15;
    }
    double width = std::max(0.0, content.width() - x - 15);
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
    std::vector<std::string> texts;
    collectTexts(*this, texts);
    std::string line = "row";
    if (auto* table = dynamic_cast<UITableView*>(superview())) {
        if (auto path = table->indexPathForCell(this))
            line += " " + path->description();
    }
    line += ":";
    for (size_t i = 0; i < texts.size(); ++i)
        line += (i ? " | " : " ") + texts[i];
    return line;
}

void UITableViewCell::descriptionExtras(std::vector<std::string>& extras) const
{
    if (!reuseIdentifier_.empty())
        extras.push_back("reuse=" + reuseIdentifier_);
    if (selected_)
        extras.push_back("selected");
}
