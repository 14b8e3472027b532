#include "platform/web/UIWebView.h"

#include "platform/web/ScriptRuntime.h"

UIWebView::UIWebView(CGRect frame) : UIView(frame), frame_(WebFrame::create())
{
    frame_->setClient(this);
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

UIWebView::~UIWebView()
{
    frame_->setClient(nullptr);
}

bool UIWebView::setScriptTimeLimit(double seconds)
{
    return ScriptRuntime::setTimeLimit(seconds);
}

std::shared_ptr<ScriptContext> UIWebView::valueForKeyPath(const std::string& keyPath) const
{
    if (keyPath != kScriptContextKeyPath)
        return nullptr;
    return frame_->scriptContext();
}

std::string UIWebView::seenText() const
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
            line += " [input " + (item.id.empty() ? item.name : item.id) + "=\"" + item.text + "\"]";
            break;
        }
    }
    return line;
}

// The delegate may let go of this view from inside any callback; the frame guards itself, and these
// only touch the view before calling out.

bool UIWebView::shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type)
{
    auto delegate = delegate_.lock();
    return !delegate || delegate->webViewShouldStartLoadWithRequest(this, request, type);
}

void UIWebView::didStartLoad()
{
    if (auto delegate = delegate_.lock())
        delegate->webViewDidStartLoad(this);
}

void UIWebView::didFinishLoad()
{
    if (auto delegate = delegate_.lock())
        delegate->webViewDidFinishLoad(this);
}

void UIWebView::didFailLoad(const NSError& error)
{
    if (auto delegate = delegate_.lock())
        delegate->webViewDidFailLoadWithError(this, error);
}
