/*
 * Keeps the spinner's visibility in step with its animating state while hidesWhenStopped_ holds.
 * With it off, starting and stopping leave the hidden flag as the caller set it.
 */
#include "platform/ui/UIActivityIndicatorView.h"

namespace {

// The phone's spinner sizes: 37 points for the large style, 20 for the others.
CGRect frameForStyle(UIActivityIndicatorViewStyle style)
{
    double side = style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
    return CGRectMake(0, 0, side, side);
}

} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(frameForStyle(style)), style_(style)
{
    // A new spinner is stopped and hides by default, so it starts hidden.
    setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    // Turning hiding on while stopped hides at once; turning it off does not show the spinner.
    if (hides && !animating_)
        setHidden(true);
}

void UIActivityIndicatorView::startAnimating()
{
    animating_ = true;
    if (hidesWhenStopped_)
        setHidden(false);
}

void UIActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    if (hidesWhenStopped_)
        setHidden(true);
}

void UIActivityIndicatorView::descriptionExtras(std::vector<std::string>& extras) const
{
    extras.push_back(animating_ ? "spinning" : "stopped");
}
