/*
 * Builds the view's frame and a scroll view that fills it, detaches the frame's client on
 * destruction, and renders the visible page as one line for the text tree.
 */
#include "platform/web/WebContentView.h"

WebContentView::WebContentView(CGRect frame, WebFrame::Client* client) : UIView(frame), frame_(WebFrame::create())
{
    frame_->setClient(client);
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    // Flexible width and height keep the scroll view filling the view as the view is resized.
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

WebContentView::~WebContentView()
{
    frame_->setClient(nullptr);
}

namespace {

// A password's value as the phone shows it: a dot for each character.
std::string dotted(const std::string& value)
{
    std::string dots;
    for (char byte : value) {
        // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character
        // gives one dot: "é", two bytes, gives one.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            dots += "•";
    }
    return dots;
}

}  // namespace

std::string WebContentView::seenText() const
{
    std::string line = "web \"" + title() + "\":";
    for (const WebVisibleItem& item : visibleItems()) {
        switch (item.kind) {
        case WebVisibleItem::Kind::Text:
            line += " " + item.text;
            break;
        case WebVisibleItem::Kind::Link:
            line += " [link " + item.text + "]";
            break;
        case WebVisibleItem::Kind::Button:
            line += " [button " + item.text + "]";
            break;
        case WebVisibleItem::Kind::Input:
            // Inputs are labelled by id, else by name; secure ones show dots in place of their
            // value.
            line += " [input " + (item.id.empty() ? item.name : item.id) + "=\"" + (item.secure ? dotted(item.text) : item.text) +
                    "\"]";
            break;
        }
    }
    return line;
}
