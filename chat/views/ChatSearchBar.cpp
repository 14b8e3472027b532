/*
 * Restyles the bar once, at construction, and lets callers retitle its button.
 */
#include "chat/views/ChatSearchBar.h"

ChatSearchBar::ChatSearchBar(CGRect frame)
    : UISearchBar(frame)
{
    if (UIView* background = backgroundView())
        background->removeFromSuperview();
    if (UITextField* field = searchField()) {
        // Example: a 320 by 44 frame gives a field of 304 by 28 at (8, 8).
        field->setFrame(CGRectMake(8, 8, frame.size.width - 16, frame.size.height - 16));
        field->layer().setCornerRadius(6);
        field->setClipsToBounds(true);
        field->setBackgroundColor(UIColor::whiteColor());
    }
}

void ChatSearchBar::setCancelButtonTitle(const std::string& title)
{
    for (const auto& subview : subviews()) {
        // The first direct UIButton subview is retitled; with none, the bar stays unchanged.
        if (auto* button = dynamic_cast<UIButton*>(subview.get())) {
            button->setTitle(title, UIControlStateNormal);
            return;
        }
    }
}
