#include "platform/web/UIWebView.h"

#include "platform/ui/UIViewController.h"
#include "platform/web/ScriptDialogAlert.h"
#include "platform/web/ScriptRuntime.h"

UIWebView::UIWebView(CGRect frame) : WebContentView(frame, this)
{
    this->frame().setAsksPersonForDialogs(true);
}

UIWebView::~UIWebView()
{
    frame().setClient(nullptr);
}

bool UIWebView::setScriptTimeLimit(double seconds)
{
    return ScriptRuntime::setTimeLimit(seconds);
}

std::shared_ptr<ScriptContext> UIWebView::valueForKeyPath(const std::string& keyPath) const
{
    if (keyPath != kScriptContextKeyPath)
        return nullptr;
    return frame().scriptContext();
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

void UIWebView::didFailLoad(const NSError& error, bool)
{
    if (auto delegate = delegate_.lock())
        delegate->webViewDidFailLoadWithError(this, error);
}

void UIWebView::runScriptDialog(const std::string& kind, const std::string& text, std::function<void(bool)> answer)
{
    // Unanswered, the alert drops the answer: a presentation that fails leaves the page no waiting.
    if (UIViewController* screen = enclosingViewController())
        screen->presentViewController(ScriptDialogAlert::make(kind, text, std::move(answer)), true);
}

UIViewController* UIWebView::enclosingViewController() const
{
    for (const UIView* view = this; view; view = view->superview()) {
        if (UIViewController* controller = view->viewController())
            return controller;
    }
    return nullptr;
}
