#include "web/WebViewController.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"

#include <utility>

WebViewController::~WebViewController()
{
    // The web view stops its script thread as it goes, which must not wait for us.
    stopBridgeWaits();
}

void WebViewController::viewDidLoad()
{
    preparePageScreen();
    webview_ = std::make_shared<UIWebView>(webviewRect());
    webview_->setDelegate(std::weak_ptr<UIWebViewDelegate>(sharedAs<WebViewController>()));
    webview_->setScalesPageToFit(true);
    webview_->scrollView()->setShowsHorizontalScrollIndicator(false);
    webview_->scrollView()->setBounces(!isForbiddenDownScroll());
    webview_->loadRequest(URLRequest(pageUrl()));
    view()->addSubview(webview_);
}

std::string WebViewController::currentAddress() const
{
    return webview_ ? webview_->request().url : std::string();
}

std::shared_ptr<PageViewController> WebViewController::makePageScreen() const
{
    return std::make_shared<WebViewController>();
}

void WebViewController::didLogout()
{
    // As a log-in's, the road goes on once, however many times the page logs out.
    if (Block continuation = std::exchange(logoutBlock_, nullptr))
        closeAndRun(continuation);
}

void WebViewController::doJavaScriptFunction(const std::string& script)
{
    // Nothing waits for it: the page's script thread may be busy for as long as the time limit.
    if (jsContext_)
        jsContext_->postScript(script);
}

void WebViewController::wxPaySuccess()
{
    std::string oid = StorageCenter::sharedInstance().getObjectForKey("lastPayOid").asString();
    if (oid.empty() || !webview_)
        return;
    std::string page = CommonFunction::formatUrl(AppConfig::mobileWebHost(), "/Order/index",
                                                 Value::dictionary({{"oid", oid}}));
    webview_->loadRequest(URLRequest(page));
}

bool WebViewController::webViewShouldStartLoadWithRequest(UIWebView* webView, const URLRequest& request,
                                                          UIWebViewNavigationType)
{
    switch (judgeNavigation(request.url, true)) {
    case NavigationVerdict::Refuse:
        return false;
    case NavigationVerdict::OpenNewPage:
        openNewPageWithUrl(request.url);
        return false;
    case NavigationVerdict::LoadSigned:
        if (std::optional<URLRequest> signedRequest = PageViewController::signedRequest(request)) {
            webView->stopLoading();
            webView->loadRequest(*signedRequest);
        }
        return false;
    case NavigationVerdict::Allow:
        break;
    }
    showLoadSpinner();
    return true;
}

void WebViewController::webViewDidStartLoad(UIWebView*)
{
    capSpinner();
}

void WebViewController::webViewDidFinishLoad(UIWebView*)
{
    hideTipsPanel();
    installBridge();
}

void WebViewController::installBridge()
{
    jsContext_ = webview_ ? webview_->valueForKeyPath(UIWebView::kScriptContextKeyPath) : nullptr;
    if (!jsContext_)
        return;
    setBridgePageAddress(jsContext_->url());
    // The bridge can log the user in and out and pay: pages of other sites do not get it.
    if (!CommonFunction::isOwnSite(jsContext_->url()))
        return;
    std::weak_ptr<CorvelJsProtocol> bridge = sharedAs<WebViewController>();
    jsContext_->setObject("cvapi", CorvelJsProtocol::scriptObject(bridge));
}

void WebViewController::webViewDidFailLoadWithError(UIWebView*, const NSError& error)
{
    pageLoadFailed(error, "webview load fail ");
}
