/*
 * The page screen on the newer web view: viewDidLoad builds a web view on the app's shared process
 * pool, registers a MessageForwarder under kMessageHandlerName and loads pageUrl. Pages post
 * messages whose body names a "function" and its "params". The screen looks each name up in the
 * operations table, takes it only from pages of the service's own site, records that page's
 * address and calls the matching PageViewController bridge operation. Navigation decisions go
 * through judgeNavigation, and script alert and confirm panels become ScriptDialogAlert screens.
 * The destructor removes the handler registration that viewDidLoad made.
 */
#include "web/WkWebViewController.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"
#include "platform/web/ScriptDialogAlert.h"

#include <map>
#include <vector>

namespace {

using Arguments = std::vector<Value>;
using Operation = void (*)(WkWebViewController&, const Arguments&);

std::string text(const Arguments& arguments, size_t index)
{
    return CorvelJsProtocol::textArgument(arguments, index);
}

// An argument as the page passed it; the empty text past the end.
Value given(const Arguments& arguments, size_t index)
{
    return index < arguments.size() ? arguments[index] : Value(std::string());
}

// The nine operations under their script names.
const std::map<std::string, Operation>& operations()
{
    // The table is built once, on first use. Keys are the names pages post in a message's
    // "function" field, and each entry unpacks the params array by position.
    static const std::map<std::string, Operation> table = {
        {"setTopbarTitle", [](WkWebViewController& screen, const Arguments& a) { screen.setTopbarTitle(text(a, 0)); }},
        {"setBackCurrentTargetMsg",
         [](WkWebViewController& screen, const Arguments& a) {
             // The back type is handed on as a raw Value because a page may pass it as a number or
             // as a text.
             screen.setBackRule(given(a, 0), text(a, 1), text(a, 2), text(a, 3));
         }},
        {"shareFriendTitleDescriptionUrlImageCopylink",
         [](WkWebViewController& screen, const Arguments& a) {
             screen.shareFriendTitle(text(a, 0), text(a, 1), text(a, 2), text(a, 3), text(a, 4));
         }},
        {"shareUrlTitleDescImage",
         [](WkWebViewController& screen, const Arguments& a) {
             // This takes five arguments although the name lists four: the first is the bar title,
             // then url, title, description and image.
             screen.share(text(a, 0), text(a, 1), text(a, 2), text(a, 3), text(a, 4));
         }},
        {"setUserInfo",
         [](WkWebViewController& screen, const Arguments& a) {
             // A user must be a dictionary; anything else is logged and dropped before setUserInfo
             // runs.
             if (a.empty() || !a[0].isDictionary()) {
                 CommonFunction::printLog("set UserInfo params error");
                 return;
             }
             screen.setUserInfo(a[0]);
         }},
        {"logout", [](WkWebViewController& screen, const Arguments&) { screen.logout(); }},
        {"payType", [](WkWebViewController& screen, const Arguments& a) { screen.pay(given(a, 0), text(a, 1)); }},
        {"setNavRightContentActionTypeActionContent",
         [](WkWebViewController& screen, const Arguments& a) {
             screen.setNavRight(text(a, 0), text(a, 1), text(a, 2), text(a, 3));
         }},
        {"setPageType", [](WkWebViewController& screen, const Arguments& a) { screen.setPageType(text(a, 0)); }},
    };
    return table;
}

} // namespace

// Registered with the web view's content controller, which holds it strongly: it holds the screen
// weakly, so that the registration does not keep the screen alive.
class WkWebViewController::MessageForwarder : public WKScriptMessageHandler {
public:
    explicit MessageForwarder(std::weak_ptr<WkWebViewController> screen) : screen_(std::move(screen)) {}

    void userContentControllerDidReceiveScriptMessage(WKUserContentController* controller,
                                                      const WKScriptMessage& message) override
    {
        // Once the screen is gone, the message is dropped without a word.
        if (auto screen = screen_.lock())
            screen->userContentControllerDidReceiveScriptMessage(controller, message);
    }

private:
    std::weak_ptr<WkWebViewController> screen_;
};

// The content controller holds the forwarder strongly, so the registration is removed here, under
// the name it was added with.
WkWebViewController::~WkWebViewController()
{
    if (webview_)
        webview_->configuration()->userContentController()->removeScriptMessageHandlerForName(kMessageHandlerName);
}

// Order matters here: preparePageScreen sets the frame and the encoded pageUrl before the web view
// is built and loaded. The handler is registered before loadRequest, so the first page's messages
// are heard.
void WkWebViewController::viewDidLoad()
{
    preparePageScreen();
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    configuration->setProcessPool(CommonFunction::sharedWKProcessPool());
    webview_ = std::make_shared<WKWebView>(webviewRect(), configuration);
    auto self = sharedAs<WkWebViewController>();
    webview_->setNavigationDelegate(std::weak_ptr<WKNavigationDelegate>(self));
    webview_->setUIDelegate(std::weak_ptr<WKUIDelegate>(self));
    webview_->scrollView()->setShowsHorizontalScrollIndicator(false);
    webview_->scrollView()->setBounces(!isForbiddenDownScroll());
    // The forwarder gets only a weak reference to the screen, so the content controller's strong
    // hold on it never keeps the screen alive.
    configuration->userContentController()->addScriptMessageHandler(std::make_shared<MessageForwarder>(self),
                                                                    kMessageHandlerName);
    urlRequest_ = URLRequest(pageUrl());
    webview_->loadRequest(urlRequest_);
    view()->addSubview(webview_);
}

std::string WkWebViewController::currentAddress() const
{
    return webview_ ? webview_->URL() : std::string();
}

std::shared_ptr<PageViewController> WkWebViewController::makePageScreen() const
{
    return std::make_shared<WkWebViewController>();
}

void WkWebViewController::doJavaScriptFunction(const std::string& script)
{
    if (webview_)
        webview_->evaluateJavaScript(script);
}

// Unlike the older web view, which loads the order page in place, this opens it in a new screen. A
// missing or non-text order id does nothing.
void WkWebViewController::wxPaySuccess()
{
    Value oid = StorageCenter::sharedInstance().getObjectForKey("lastPayOid");
    if (!oid.isString())
        return;
    openNewPageWithUrl(CommonFunction::formatUrl(AppConfig::mobileWebHost(), "/Order/index",
                                                 Value::dictionary({{"oid", oid}})));
}

// The title comes back asynchronously. The weak capture lets the screen go before the script
// answers, and a non-text result leaves the bar title unchanged.
void WkWebViewController::setWebViewTitle()
{
    if (!webview_)
        return;
    std::weak_ptr<WkWebViewController> weak = sharedAs<WkWebViewController>();
    webview_->evaluateJavaScript("document.title", [weak](const Value& title) {
        auto self = weak.lock();
        if (self && title.isString())
            self->setNavigationItemTitle(title.asString());
    });
}

// Script messages

void WkWebViewController::userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                                       const WKScriptMessage& message)
{
    const Value& body = message.body();
    // A body that is not a dictionary with a text "function", or that names no known operation, is
    // ignored without a log.
    if (!body.isDictionary() || !body["function"].isString())
        return;
    auto operation = operations().find(body["function"].asString());
    if (operation == operations().end())
        return;
    // The bridge can log the user in and out and pay: pages of other sites do not get it.
    const std::string& page = message.frameInfo().request.url;
    if (!CommonFunction::isOwnSite(page))
        return;
    const Value& params = body["params"];
    // Nil params are let through for operations that take no arguments, such as logout; any other
    // non-array is logged and dropped.
    if (!params.isNil() && !params.isArray()) {
        CommonFunction::printLog("script message params error");
        return;
    }
    // The address is recorded before the operation runs, so a back rule set by this call is filed
    // under this page's address.
    setBridgePageAddress(page);
    operation->second(*this, params.asArray());
}

// Navigation

void WkWebViewController::webViewDecidePolicyForNavigationAction(WKWebView* webView, const WKNavigationAction& action,
                                                                 const DecisionHandler& decisionHandler)
{
    const URLRequest& request = action.request;
    switch (judgeNavigation(request.url, false)) {
    case NavigationVerdict::Refuse:
        decisionHandler(WKNavigationActionPolicy::Cancel);
        return;
    case NavigationVerdict::OpenNewPage:
        openNewPageWithUrl(request.url);
        decisionHandler(WKNavigationActionPolicy::Cancel);
        return;
    // The navigation is cancelled first, so the unsigned request never loads. When signedRequest
    // gives nothing, the navigation is simply dropped.
    case NavigationVerdict::LoadSigned: {
        decisionHandler(WKNavigationActionPolicy::Cancel);
        std::optional<URLRequest> signedRequest = PageViewController::signedRequest(request);
        if (!signedRequest)
            return;
        webView->stopLoading();
        webView->loadRequest(*signedRequest);
        return;
    }
    case NavigationVerdict::Allow:
        // The spinner is shown only for allowed navigations; capSpinner, called at the provisional
        // start, bounds how long it stays.
        decisionHandler(WKNavigationActionPolicy::Allow);
        showLoadSpinner();
        return;
    }
}

void WkWebViewController::webViewDidStartProvisionalNavigation(WKWebView* webView)
{
    // Every load start is logged with the web view's current address.
    CommonFunction::printLog("wkwebview load " + webView->URL());
    capSpinner();
}

void WkWebViewController::webViewDidFinishNavigation(WKWebView*)
{
    // Unlike the older web view, nothing is installed after a load: pages reach the bridge through
    // the handler registered once in viewDidLoad.
    hideTipsPanel();
}

void WkWebViewController::webViewDidFailNavigation(WKWebView*, const NSError& error)
{
    pageLoadFailed(error, "wkwebview load fail ");
}

// Script dialogs

bool WkWebViewController::webViewRunJavaScriptAlertPanelWithMessage(WKWebView*, const std::string& message,
                                                                   const WKFrameInfo&,
                                                                   std::function<void()> completionHandler)
{
    // The alert's bool is ignored because an alert has only one answer, but the completion handler
    // still runs when the dialog is dismissed.
    presentViewController(ScriptDialogAlert::make("alert", message, [completionHandler](bool) { completionHandler(); }),
                          true);
    return true;
}

bool WkWebViewController::webViewRunJavaScriptConfirmPanelWithMessage(WKWebView*, const std::string& message,
                                                                     const WKFrameInfo&,
                                                                     std::function<void(bool)> completionHandler)
{
    // The person's choice goes straight back to the page as the result of confirm.
    presentViewController(ScriptDialogAlert::make("confirm", message, std::move(completionHandler)), true);
    return true;
}
