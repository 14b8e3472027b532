/*
 * Sets the chat input's 16-point font, and while the view holds no text it reports its hint in
 * place of text.
 */
#include "chat/input/PlaceholderTextView.h"

PlaceholderTextView::PlaceholderTextView(CGRect frame) : UITextView(frame)
{
    setFont(UIFont::systemFontOfSize(16));
}

std::string PlaceholderTextView::seenText() const
{
    // Brackets set the hint apart from typed text: a hint "Say" is seen as "[Say]", while typed
    // "Say" stays "Say".
    return isShowingPlaceholder() ? "[" + placeholder_ + "]" : text();
}

void PlaceholderTextView::descriptionExtras(std::vector<std::string>& extras) const
{
    UITextView::descriptionExtras(extras);
    if (isShowingPlaceholder())
        extras.push_back("placeholder=\"" + placeholder_ + "\"");
}
