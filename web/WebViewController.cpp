#include "web/WebViewController.h"

#include "app/base/AppBaseModel.h"
#include "app/base/AppConfig.h"
#include "app/base/CommonFunction.h"
#include "app/store/StorageCenter.h"
#include "app/store/UserInfoModel.h"
#include "platform/foundation/AsciiText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/web/AnalyticsWebBridge.h"
#include "platform/web/WebErrorCodes.h"
#include "web/PageScriptState.h"
#include "web/ShareInfoModel.h"
#include "web/WXHandle.h"

#include "app/base/TextInteger.h"

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kSpinnerCapSeconds = 20.0;
constexpr double kBarAreaWidth = 35;
constexpr double kBarHeight = 44;

// Whether the URL's host is `domain` or lies under it ("m.corvel.com" under "corvel.com"); a domain
// written with a port ("127.0.0.1:8080") also asks for that port.
bool hostIsUnder(const Url& url, const std::string& domain)
{
    std::string name = domain;
    size_t colon = domain.rfind(':');
    if (colon != std::string::npos && domain.find(']', colon) == std::string::npos) {
        name = domain.substr(0, colon);
        if (std::to_string(url.effectivePort()) != domain.substr(colon + 1))
            return false;
    }
    name = asciiLowered(name);
    const std::string& host = url.host();
    if (name.empty())
        return false;
    return host == name || (host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
}

// A rule's "type" text as an integer: its leading decimal number, 0 when there is none.
int64_t ruleType(const Value& rule)
{
    return std::strtoll(rule["type"].asString().c_str(), nullptr, 10);
}

} // namespace

// Creation and lifetime

WebViewController::WebViewController()
    : scriptState_(std::make_shared<PageScriptState>())
{
    CGRect screen = UIScreen::mainScreen().bounds();
    webviewRect_ = CGRectMake(0, 0, screen.width(), screen.height());
}

WebViewController::~WebViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// View life cycle

void WebViewController::viewDidLoad()
{
    AppBaseViewController::viewDidLoad();
    initCustomNavigationBar();
    setAutomaticallyAdjustsScrollViewInsets(false);

    CGRect bar = CGRectZero;
    if (UINavigationController* navigation = navigationController())
        bar = navigation->navigationBar().bounds();
    double statusBarHeight = UIApplication::sharedApplication().statusBarFrame().height();
    webviewRect_ = CGRectMake(webviewRect_.origin.x, bar.origin.y, webviewRect_.width(),
                              webviewRect_.height() - bar.height() - statusBarHeight);

    webview_ = std::make_shared<UIWebView>(webviewRect_);
    webview_->setDelegate(std::weak_ptr<UIWebViewDelegate>(sharedAs<WebViewController>()));
    webview_->setScalesPageToFit(true);
    webview_->scrollView()->setShowsHorizontalScrollIndicator(false);

    // The creator's address may hold characters a URL may not ("#", spaces, Chinese text).
    pageUrl_ = Url::percentEncode(pageUrl_, Url::CharacterSet::FragmentAllowed);
    URLRequest request(pageUrl_);
    webview_->scrollView()->setBounces(!isForbiddenDownScroll_);
    webview_->loadRequest(request);
    view()->addSubview(webview_);
}

void WebViewController::didReceiveMemoryWarning()
{
    AppBaseViewController::didReceiveMemoryWarning();
}

Value WebViewController::backActionDictionary() const
{
    return scriptState_->backActionDictionary();
}

// Bar

void WebViewController::initCustomNavigationBar()
{
    if (isHideNavigationLeftButton())
        return;
    std::weak_ptr<WebViewController> weak = sharedAs<WebViewController>();
    auto goBack = [weak](UIControl* sender) {
        if (auto self = weak.lock())
            self->leftButtonClick(sender);
    };
    auto close = [weak](UIControl*) {
        if (auto self = weak.lock())
            self->closeButtonClick();
    };

    double width = isHideCloseButton_ ? kBarAreaWidth : 2 * kBarAreaWidth + spaceOfbackAndClose_;
    leftNavigationView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, kBarHeight));
    leftNavigationView_->setClipsToBounds(true);

    backView_ = std::make_shared<UIView>(CGRectMake(0, 0, kBarAreaWidth, kBarHeight));
    backView_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([goBack](UIGestureRecognizer*) { goBack(nullptr); }));
    backButton_ = std::make_shared<UIButton>(CGRectMake(11.5, 12, 12, 20));
    backButton_->setImage(UIImage::imageNamed("backIcon.png"), UIControlStateNormal);
    backButton_->addTarget(this, goBack, UIControlEventTouchUpInside);
    backView_->addSubview(backButton_);

    closeView_ = std::make_shared<UIView>(
        CGRectMake(backView_->frame().width() + spaceOfbackAndClose_, 0, kBarAreaWidth, kBarHeight));
    closeView_->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([close](UIGestureRecognizer*) { close(nullptr); }));
    closeButton_ = std::make_shared<UIButton>(CGRectMake(7.5, 12, 20, 20));
    closeButton_->setImage(UIImage::imageNamed("closeIcon.png"), UIControlStateNormal);
    closeButton_->addTarget(this, close, UIControlEventTouchUpInside);
    closeView_->addSubview(closeButton_);

    leftNavigationView_->addSubview(backView_);
    leftNavigationView_->addSubview(closeView_);

    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    space->setWidth(-15);
    navigationItem().setLeftBarButtonItems({space, UIBarButtonItem::withCustomView(leftNavigationView_)});
}

void WebViewController::setCloseButtonHidden(bool hidden)
{
    if (!leftNavigationView_)
        return;
    CGRect back = backView_->frame();
    double width = hidden ? back.width() : back.width() + closeView_->frame().width() + spaceOfbackAndClose_;
    CGRect frame = leftNavigationView_->frame();
    leftNavigationView_->setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, back.height()));
}

void WebViewController::closeButtonClick()
{
    popThisScreen();
}

void WebViewController::popThisScreen()
{
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController().get() == this)
        navigation->popViewControllerAnimated(true);
}

void WebViewController::leftButtonClick(UIControl*)
{
    Value rule = scriptState_->backActionForUrl(currentAddress());
    std::string message = rule["alertMsg"].asString();
    if (message.empty()) {
        doGoBack();
        return;
    }
    showBackConfirmation(message);
}

void WebViewController::showBackConfirmation(const std::string& message)
{
    auto alert = UIAlertController::alertControllerWithTitle("", message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    std::weak_ptr<WebViewController> weak = sharedAs<WebViewController>();
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default, [weak](UIAlertAction*) {
        if (auto self = weak.lock())
            self->doGoBack();
    }));
    presentViewController(alert, true);
}

void WebViewController::doGoBack()
{
    // Replacing or closing may let go of this screen: hold it until the end.
    auto self = sharedAs<WebViewController>();
    Value rule = scriptState_->backActionForUrl(currentAddress());
    int64_t type = rule.isDictionary() ? ruleType(rule) : 0;
    if (type == BackActionReplace) {
        replaceWithPage(rule["targetUrl"].asString());
        return;
    }
    if (type == BackActionClose) {
        // A close rule with a target is not a close; the page asked for nothing we can do.
        if (rule["targetUrl"].asString().empty())
            popThisScreen();
        return;
    }
    if (webview_ && webview_->canGoBack()) {
        setCloseButtonHidden(false);
        webview_->goBack();
        return;
    }
    popThisScreen();
}

void WebViewController::replaceWithPage(const std::string& address)
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    std::shared_ptr<UIViewController> top = navigation->topViewController();
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(address);
    page->setIsHideCloseButton(false);
    navigation->pushViewController(page, true);
    UINavigationController::Stack stack = navigation->viewControllers();
    stack.erase(std::remove(stack.begin(), stack.end(), top), stack.end());
    navigation->setViewControllers(stack);
}

void WebViewController::rightButtonClick(UIControl*)
{
    // A script, once set, wins over any link set later: pages rely on it to keep their own handler.
    if (!rightNavigationButtonFunc_.empty()) {
        doJavaScriptFunction(rightNavigationButtonFunc_);
        return;
    }
    if (!rightNavigationButtonLink_.empty() && webview_)
        webview_->loadRequest(URLRequest(CommonFunction::formatLoadableUrl(rightNavigationButtonLink_, "", Value())));
}

void WebViewController::doJavaScriptFunction(const std::string& script)
{
    // Nothing waits for it: the page's script thread may be busy for as long as the time limit.
    if (jsContext_)
        jsContext_->postScript(script);
}

// Navigation

bool WebViewController::isServiceSite(const std::string& address)
{
    std::optional<Url> url = Url::parse(address);
    if (!url || url->host().empty())
        return false;
    const auto& domains = AppConfig::webDomains();
    return std::any_of(domains.begin(), domains.end(), [&url](const std::string& domain) {
        return hostIsUnder(*url, domain);
    });
}

bool WebViewController::checkUrlValiable(const std::string& address)
{
    // The signed parameters carry the login ticket: only the service's own hosts are asked for them,
    // however the address mentions its domains elsewhere.
    if (!isServiceSite(address) || address.find("/Alipay/cbmobi") != std::string::npos)
        return true;
    std::optional<Url> url = Url::parse(address);
    return url->query() && url->query()->find("platform") != std::string::npos;
}

bool WebViewController::mayUseBridge(const std::string& address)
{
    if (isServiceSite(address))
        return true;
    std::optional<Url> url = Url::parse(address);
    std::optional<Url> mobileSite = Url::parse(AppConfig::mobileWebHost());
    return url && mobileSite && url->host() == mobileSite->host() && url->effectivePort() == mobileSite->effectivePort();
}

void WebViewController::openNewPageWithUrl(const std::string& address)
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(address);
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

void WebViewController::reloadSourceUrl()
{
    if (webview_)
        webview_->loadRequest(URLRequest(pageUrl_));
}

std::string WebViewController::currentAddress() const
{
    return webview_ ? webview_->request().url : std::string();
}

bool WebViewController::webViewShouldStartLoadWithRequest(UIWebView* webView, const URLRequest& request,
                                                          UIWebViewNavigationType)
{
    const std::string& address = request.url;
    if (address == "about:blank" || address.empty())
        return false;
    if (AnalyticsWebBridge::handle(Url::percentDecode(address), webView, this))
        return false;

    if (!checkUrlValiable(address)) {
        // Loaded again with the signed common parameters; the first load is still to come. Their
        // values are encoded for the URL (a ticket holding "#" would otherwise fall into the
        // fragment); an address that would still fail the rule is refused, so that a rewrite never
        // leads to another.
        URLRequest signedRequest(CommonFunction::formatLoadableUrl(address, "", Value()));
        if (!checkUrlValiable(signedRequest.url))
            return false;
        signedRequest.method = request.method;
        signedRequest.body = request.body;
        webView->stopLoading();
        webView->loadRequest(signedRequest);
        return false;
    }

    CommonFunction::printLog("webview load " + address);
    if (isFirstLoad_) {
        isFirstLoad_ = false;
    } else if (newPageTargetType_ == NewPageTargetNewPage) {
        openNewPageWithUrl(address);
        return false;
    } else if (rightButtonText().empty() && rightButtonImage().empty()) {
        // The previous page's share or page button goes with it.
        setRightBarButoonText("");
    }
    createDefaultTipsPanel("", false);
    return true;
}

void WebViewController::webViewDidStartLoad(UIWebView*)
{
    // Never cancelled: every start caps the spinner of whatever load is showing it then.
    std::weak_ptr<WebViewController> weak = sharedAs<WebViewController>();
    MainQueue::postAfter(kSpinnerCapSeconds, [weak] {
        if (auto self = weak.lock())
            self->hideLoadView();
    });
}

void WebViewController::hideLoadView()
{
    hideTipsPanel();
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
    scriptState_->setPageAddress(jsContext_->url());
    // The bridge can log the user in and out and pay: pages of other sites do not get it.
    if (!mayUseBridge(jsContext_->url()))
        return;
    std::weak_ptr<CorvelJsProtocol> bridge = sharedAs<WebViewController>();
    jsContext_->setObject("cvapi", CorvelJsProtocol::scriptObject(bridge));
}

void WebViewController::webViewDidFailLoadWithError(UIWebView*, const NSError& error)
{
    hideTipsPanel();
    // Cancelled loads and refused navigations are the app's own doing, not failures to show.
    if (error.code == NSURLErrorCancelled || error.code == WebKitErrorFrameLoadInterruptedByPolicyChange)
        return;
    showErrorView();
    CommonFunction::printLog("webview load fail " + error.localizedDescription());
}

void WebViewController::errorViewClick()
{
    AppBaseViewController::errorViewClick();
    reloadSourceUrl();
}

// Script bridge

void WebViewController::onMainQueue(std::function<void(WebViewController&)> work)
{
    // A page calling in a loop would otherwise grow the main queue without bound; past the bound
    // its calls are dropped (they return nothing to the page either way).
    std::shared_ptr<PageScriptState> state = scriptState_;
    if (!state->admitMainQueueWork())
        return;
    // Only a weak reference is made here, on the script thread; the screen is locked on the main
    // thread, where it may also be let go.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    MainQueue::post([weak, state, work = std::move(work)] {
        state->mainQueueWorkRan();
        if (auto self = std::static_pointer_cast<WebViewController>(weak.lock()))
            work(*self);
    });
}

void WebViewController::setTopbarTitle(const std::string& title)
{
    onMainQueue([title](WebViewController& self) { self.setNavigationItemTitle(title); });
}

void WebViewController::setBack(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                                const std::string& alertMsg)
{
    scriptState_->setBackAction(type, currentUrl, targetUrl, alertMsg);
}

void WebViewController::shareFriendTitle(const std::string& title, const std::string& description,
                                         const std::string& url, const std::string& image,
                                         const std::string& copylink)
{
    auto record = std::make_shared<ShareInfoModel>();
    record->setTitle(title);
    record->setDesc(description);
    record->setOpenUrl(url);
    record->setImageUrl(image);
    record->setLinkUrl(copylink);
    scriptState_->setShareInfo(record);
    onMainQueue([record](WebViewController& self) {
        self.setShareInfo(record);
        self.showShareView();
    });
}

void WebViewController::share(const std::string& navTitle, const std::string& url, const std::string& title,
                              const std::string& desc, const std::string& image)
{
    auto record = std::make_shared<ShareInfoModel>();
    record->setTitle(title);
    record->setDesc(desc);
    record->setOpenUrl(url);
    record->setImageUrl(image);
    record->setLinkUrl(url);
    scriptState_->setShareInfo(record);
    onMainQueue([record, navTitle](WebViewController& self) {
        self.setShareInfo(record);
        self.setNavigationItemTitle(navTitle);
        auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 25, 20));
        button->setBackgroundImage(UIImage::imageNamed("shareIcon"), UIControlStateNormal);
        std::weak_ptr<WebViewController> weak = self.sharedAs<WebViewController>();
        button->addTarget(&self, [weak](UIControl*) {
            if (auto screen = weak.lock())
                screen->showShareView();
        }, UIControlEventTouchUpInside);
        self.navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(button));
    });
}

void WebViewController::closeAndRun(const Block& block)
{
    Block continuation = block;  // closing may let go of this screen and its blocks
    popThisScreen();
    continuation();
}

void WebViewController::setUserInfo(const Value& user)
{
    onMainQueue([user](WebViewController& self) {
        auto model = UserInfoModel::initWithCustomData(user);
        if (model->imAccount().empty()) {
            CommonFunction::printLog("set userinfo fail");
            return;
        }
        StorageCenter& store = StorageCenter::sharedInstance();
        store.setUserObject(model->userId(), "userid");
        store.setUserObject(model->userName(), "username");
        store.setUserObject(model->phone(), "phone");
        store.setUserObject(model->imAccount(), "imAccount");
        store.setUserObject(model->imPassword(), "imPassword");
        store.setUserObject(model->ticket().value_or(""), "appTicket");
        store.setUserObject(model->token().value_or(""), "token");
        if (self.loginSuccessBlock_)
            self.closeAndRun(self.loginSuccessBlock_);
    });
}

void WebViewController::logout()
{
    onMainQueue([](WebViewController& self) {
        CommonFunction::logout();
        CommonFunction::printLog("logout success");
        if (self.logoutBlock_)
            self.closeAndRun(self.logoutBlock_);
    });
}

void WebViewController::pay(const Value& payInfo, const std::string& type)
{
    onMainQueue([payInfo, type](WebViewController& self) { self.startPayment(payInfo, type); });
}

void WebViewController::setNavRight(const std::string& show, const std::string& content,
                                    const std::string& actionType, const std::string& actionContent)
{
    onMainQueue([show, content, actionType, actionContent](WebViewController& self) {
        if (show != "1")
            return;
        self.setRightBarButoonText(content);
        if (actionType == "1")
            self.rightNavigationButtonLink_ = actionContent;
        else if (actionType == "2")
            self.rightNavigationButtonFunc_ = actionContent;
    });
}

void WebViewController::setPageType(const std::string& type)
{
    onMainQueue([type](WebViewController& self) {
        if (type == "articleDetail")
            self.pageViewType_ = PageViewTypeArticle;
        else if (type == "productDetail")
            self.pageViewType_ = PageViewTypeProduct;
    });
}

// Sharing and payment

void WebViewController::showShareView()
{
    if (pageViewType_ == PageViewTypeNormal || pageViewType_ == PageViewTypeArticle)
        AnalyticsClient::shared().trackEvent("Corvel_Article_Share_Click");
    else if (pageViewType_ == PageViewTypeProduct)
        AnalyticsClient::shared().trackEvent("Corvel_Product_Detail_Share");
    AppBaseViewController::showShareView();
}

std::string WebViewController::getValueForKey(const std::string& key, const Value& from,
                                              const std::string& defaultValue) const
{
    return AppBaseModel().getValueForKey(key, from, defaultValue);
}

void WebViewController::startPayment(const Value& payInfo, const std::string& type)
{
    if (type != "weixin")
        return;
    std::string partnerId = getValueForKey("partnerid", payInfo, "");
    std::string prepayId = getValueForKey("prepay_id", payInfo, "");
    std::string nonceStr = getValueForKey("noncestr", payInfo, "");
    std::string timeStamp = getValueForKey("timestamp", payInfo, "");
    std::string package = getValueForKey("package", payInfo, "");
    std::string sign = getValueForKey("sign", payInfo, "");
    std::string oid = getValueForKey("oid", payInfo, "");
    if (nonceStr.empty()) {
        createAutoDimissTipsPanel("获取支付信息失败，请稍后再试\n(请勿重复支付)", 1.0);
        return;
    }
    if (!oid.empty())
        StorageCenter::sharedInstance().setUserObject(oid, "lastPayOid");
    createAutoDimissTipsPanel("正在发起支付...", 1.0);
    // The time stamp is read as a 32-bit integer, which saturates, and handed over as its bits.
    int64_t stamp = std::clamp<int64_t>(textIntegerValue(timeStamp), std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
    WXHandle::payWithPartnerId(partnerId, prepayId, package, nonceStr, uint32_t(int32_t(stamp)), sign);
    // Every payment started adds an observation, so each success reaches the screen once per start.
    std::weak_ptr<WebViewController> weak = sharedAs<WebViewController>();
    NotificationCenter::defaultCenter().addObserver(sharedAs<WebViewController>(), "WxPaySuccessNotification",
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock())
                                                            self->wxPaySuccess();
                                                    });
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
