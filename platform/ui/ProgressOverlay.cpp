/*
 * Sizes and lays out the overlay's panel from its content, and records whether the overlay is
 * shown. Each content or look setter stores its value and marks layout as needed. contentSize
 * measures indicator, title and detail; panelFrame adds margins, the minimum size and the y
 * offset; layoutSubviews places only the icon view from that frame. present and dismiss change
 * alpha and flags at once, dismissAfter posts a dismiss to the main queue, and the seen-text and
 * description methods read the same fields.
 */
#include "platform/ui/ProgressOverlay.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cstdio>

namespace {

// Side of the spinner indicator in Spinner mode; padding is the vertical gap between indicator,
// title and detail.
constexpr double spinnerSide = 37;
constexpr double padding = 4;

} // namespace

std::shared_ptr<ProgressOverlay> ProgressOverlay::create(UIView* view)
{
    // With no view the overlay starts with a zero frame.
    return std::make_shared<ProgressOverlay>(view ? view->bounds() : CGRectZero);
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::showOn(UIView* view, bool animated)
{
    if (!view)
        return nullptr;
    auto overlay = create(view);
    // Marked to remove itself, so dismiss takes it out of the view again.
    overlay->setRemoveOnHide(true);
    view->addSubview(overlay);
    overlay->present(animated);
    return overlay;
}

ProgressOverlay::ProgressOverlay(CGRect frame) : UIView(frame)
{
    setAlpha(0);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

void ProgressOverlay::setMode(OverlayMode mode)
{
    mode_ = mode;
    setNeedsLayout();
}

void ProgressOverlay::setTitleText(std::string text)
{
    titleText_ = std::move(text);
    setNeedsLayout();
}

void ProgressOverlay::setDetailText(std::string text)
{
    detailText_ = std::move(text);
    setNeedsLayout();
}

void ProgressOverlay::setTitleFont(UIFont font)
{
    titleFont_ = std::move(font);
    setNeedsLayout();
}

void ProgressOverlay::setDetailFont(UIFont font)
{
    detailFont_ = std::move(font);
    setNeedsLayout();
}

void ProgressOverlay::setIconView(std::shared_ptr<UIView> view)
{
    replaceSubview(iconView_, std::move(view));
    setNeedsLayout();
}

void ProgressOverlay::setMargin(double margin)
{
    margin_ = margin;
    setNeedsLayout();
}

void ProgressOverlay::setYOffset(double offset)
{
    yOffset_ = offset;
    setNeedsLayout();
}

void ProgressOverlay::setMinimumSize(CGSize size)
{
    minimumSize_ = size;
    setNeedsLayout();
}

CGSize ProgressOverlay::contentSize() const
{
    // Text may be as wide as the bounds less four margins, and never less than zero: a 320-point
    // width with margin 20 gives 240. The title is clipped to this width on one line, and the
    // detail is measured wrapped to it.
    double maxWidth = std::max(0.0, bounds().width() - 4 * margin_);
    CGSize indicator;
    if (mode_ == OverlayMode::Spinner)
        indicator = {spinnerSide, spinnerSide};
    else if (mode_ == OverlayMode::Icon && iconView_)
        indicator = iconView_->frame().size;
    CGSize title = titleFont_.sizeOfText(titleText_);
    title.width = std::min(title.width, maxWidth);
    CGSize detail = detailFont_.sizeOfText(detailText_, maxWidth);
    double width = std::max({indicator.width, title.width, detail.width});
    double height = indicator.height;
    // Padding goes only between parts that have height: a spinner with a 20-point title and no
    // detail gives 37 + 4 + 20 = 61.
    for (double part : {title.height, detail.height}) {
        if (part > 0)
            height += (height > 0 ? padding : 0) + part;
    }
    return {width, height};
}

CGRect ProgressOverlay::panelFrame() const
{
    CGSize content = contentSize();
    // With that 61-point content and margin 20 the panel is 101 high, centred on midY and then
    // moved by yOffset.
    double width = std::max(content.width + 2 * margin_, minimumSize_.width);
    double height = std::max(content.height + 2 * margin_, minimumSize_.height);
    CGRect b = bounds();
    return CGRectMake(b.midX() - width / 2, b.midY() - height / 2 + yOffset_, width, height);
}

void ProgressOverlay::layoutSubviews()
{
    if (!iconView_)
        return;
    iconView_->setHidden(mode_ != OverlayMode::Icon);
    CGRect panel = panelFrame();
    CGSize icon = iconView_->frame().size;
    iconView_->setFrame(CGRectMake(panel.midX() - icon.width / 2, panel.minY() + margin_, icon.width, icon.height));
}

void ProgressOverlay::present(bool animated)
{
    animated_ = animated;
    showing_ = true;
    setHidden(false);
    setAlpha(1);
    setNeedsLayout();
}

void ProgressOverlay::dismiss(bool animated)
{
    animated_ = animated;
    // Holds the overlay while removeFromSuperview drops the superview's reference, so the rest of
    // the method runs on a live object.
    auto keep = sharedAs<ProgressOverlay>();
    showing_ = false;
    setAlpha(0);
    if (removeOnHide_)
        removeFromSuperview();
}

void ProgressOverlay::dismissAfter(double seconds, bool animated)
{
    // Weak, so a pending hide neither keeps the overlay alive nor runs on a destroyed one; a
    // negative delay counts as zero.
    std::weak_ptr<ProgressOverlay> weak = sharedAs<ProgressOverlay>();
    MainQueue::postAfter(std::max(0.0, seconds), [weak, animated] {
        if (auto overlay = weak.lock())
            overlay->dismiss(animated);
    });
}

std::string ProgressOverlay::seenText() const
{
    std::string line = "overlay";
    if (mode_ == OverlayMode::Spinner)
        line += " (spinner)";
    line += ":";
    if (!titleText_.empty())
        line += " " + titleText_;
    if (!detailText_.empty())
        line += (titleText_.empty() ? " " : " / ") + detailText_;
    return line;
}

void ProgressOverlay::descriptionExtras(std::vector<std::string>& extras) const
{
    static const char* names[] = {"spinner", "", "", "", "icon", "text"};
    // The table is indexed by the enum's values 0, 4 and 5, so the slots between them stay empty.
    extras.push_back(std::string("mode=") + names[int(mode_)]);
    if (!detailText_.empty())
        extras.push_back("detail=\"" + detailText_ + "\"");
    CGRect panel = panelFrame();
    char text[64];
    std::snprintf(text, sizeof text, "panel=(%g, %g, %g, %g)", panel.minX(), panel.minY(), panel.width(), panel.height());
    extras.push_back(text);
    if (dimsBackground_)
        extras.push_back("dims");
}
