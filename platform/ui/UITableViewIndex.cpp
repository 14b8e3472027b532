/*
 * Shows the section index as a column of one bold label per title, each kTitleHeight tall, with
 * the block centred vertically. setTitles replaces all labels and asks for layout. A touch maps
 * its y to a title's place, and the action gets that place and its title.
 */
#include "platform/ui/UITableViewIndex.h"

#include "platform/ui/UITouch.h"

#include <cmath>

UITableViewIndex::UITableViewIndex(Action action) : action_(std::move(action))
{
    setBackgroundColor(UIColor::clearColor());
}

void UITableViewIndex::setTitles(std::vector<std::string> titles)
{
    for (const auto& label : labels_)
        label->removeFromSuperview();
    labels_.clear();
    titles_ = std::move(titles);
    for (const std::string& title : titles_) {
        auto label = std::make_shared<UILabel>();
        label->setText(title);
        label->setFont(UIFont::boldSystemFontOfSize(11));
        label->setTextAlignment(NSTextAlignment::Center);
        addSubview(label);
        labels_.push_back(label);
    }
    setNeedsLayout();
}

double UITableViewIndex::firstTitleTop() const
{
    // The block is centred, but once the titles are taller than the view it starts at the top and
    // runs past the bottom.
    return std::max(0.0, (bounds().height() - kTitleHeight * double(titles_.size())) / 2);
}

void UITableViewIndex::layoutSubviews()
{
    double y = firstTitleTop();
    for (const auto& label : labels_) {
        label->setFrame(CGRectMake(0, y, bounds().width(), kTitleHeight));
        y += kTitleHeight;
    }
}

long UITableViewIndex::titleIndexAt(double y) const
{
    // A touch above the first title, or below the last one, gives -1.
    double offset = y - firstTitleTop();
    if (offset < 0)
        return -1;
    auto index = long(std::floor(offset / kTitleHeight));
    return index < long(titles_.size()) ? index : -1;
}

void UITableViewIndex::touchesEnded(const UITouch& touch)
{
    long index = titleIndexAt(touch.locationInView(this).y);
    // A touch off every title, or an index with no action set, does nothing.
    if (index >= 0 && action_)
        action_(index, titles_[size_t(index)]);
}

std::string UITableViewIndex::seenText() const
{
    std::string line = "index:";
    for (const std::string& title : titles_)
        line += " " + title;
    return line;
}
