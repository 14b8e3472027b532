#include "web/PageViewController.h"

#include "core/base/AppBaseModel.h"
#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/share/ShareInfoModel.h"
#include "core/share/WXHandle.h"
#include "core/store/StorageCenter.h"
#include "core/store/UserInfoModel.h"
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
#include "platform/web/WebContentView.h"
#include "platform/web/WebErrorCodes.h"
#include "web/PageScriptState.h"

#include "core/base/TextInteger.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kSpinnerCapSeconds = 20.0;
constexpr double kBarAreaWidth = 35;
constexpr double kBarHeight = 44;
constexpr const char* kStartingPaymentText = "正在发起支付...";
// The page may already say that the log-in succeeded: the person learns that the app did not take it.
constexpr const char* kLoginNotTakenText = "登录失败";

// A rule's "type" as an integer: a text's leading decimal number (0 when there is none), a
// number's whole part.
int64_t ruleType(const Value& rule)
{
    const Value& type = rule["type"];
    if (type.isString())
        return std::strtoll(type.asString().c_str(), nullptr, 10);
    if (type.isDouble()) {
        double number = type.asDouble();
        if (!(number == number))
            return 0;
        return int64_t(std::clamp(number, -9.2e18, 9.2e18));
    }
    return type.isNumber() ? type.asInteger() : 0;
}

} // namespace

// Creation and lifetime

PageViewController::PageViewController()
    : scriptState_(std::make_shared<PageScriptState>())
{
    CGRect screen = UIScreen::mainScreen().bounds();
    webviewRect_ = CGRectMake(0, 0, screen.width(), screen.height());
}

PageViewController::~PageViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// View life cycle

void PageViewController::preparePageScreen()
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

    // The creator's address may hold characters a URL may not (spaces, Chinese text); what it
    // escaped already, and its fragment, are the page's own and stay.
    pageUrl_ = Url::escapedOnce(pageUrl_);
    observeUserChanges();
}

void PageViewController::observeUserChanges()
{
    std::weak_ptr<PageViewController> weak = sharedAs<PageViewController>();
    NotificationCenter::defaultCenter().addObserver(sharedAs<PageViewController>(), userChangedNotification,
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock())
                                                            self->followUserChange();
                                                    });
}

bool PageViewController::isUserCentre(const std::string& address)
{
    std::optional<Url> url = Url::parse(address);
    return url && CommonFunction::isOwnSite(address)
           && (url->path() == "/Ucenter/index.html" || url->path() == "/Ucenter/index");
}

void PageViewController::followUserChange()
{
    std::string current = currentAddress();
    if (!isUserCentre(current) || !pageView())
        return;
    // The page's signed query names the user of its load: signed again, it names the user of now.
    pageView()->stopLoading();
    std::string userCentre = CommonFunction::formatUrl(CommonFunction::withoutSignedParameters(current), "", Value());
    pageView()->loadRequest(URLRequest(userCentre));
}

void PageViewController::didReceiveMemoryWarning()
{
    AppBaseViewController::didReceiveMemoryWarning();
}

Value PageViewController::backActionDictionary() const
{
    return scriptState_->backActionDictionary();
}

// Bar

void PageViewController::initCustomNavigationBar()
{
    if (isHideNavigationLeftButton())
        return;
    std::weak_ptr<PageViewController> weak = sharedAs<PageViewController>();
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

void PageViewController::setCloseButtonHidden(bool hidden)
{
    if (!leftNavigationView_)
        return;
    CGRect back = backView_->frame();
    double width = hidden ? back.width() : back.width() + closeView_->frame().width() + spaceOfbackAndClose_;
    CGRect frame = leftNavigationView_->frame();
    leftNavigationView_->setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, back.height()));
}

void PageViewController::closeButtonClick()
{
    popThisScreen();
}

void PageViewController::popThisScreen()
{
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController().get() == this)
        navigation->popViewControllerAnimated(true);
}

void PageViewController::leftButtonClick(UIControl*)
{
    Value rule = scriptState_->backActionForUrl(currentAddress());
    std::string message = rule["alertMsg"].asString();
    if (message.empty()) {
        doGoBack();
        return;
    }
    showBackConfirmation(message);
}

void PageViewController::showBackConfirmation(const std::string& message)
{
    auto alert = UIAlertController::alertControllerWithTitle("", message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    std::weak_ptr<PageViewController> weak = sharedAs<PageViewController>();
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default, [weak](UIAlertAction*) {
        if (auto self = weak.lock())
            self->doGoBack();
    }));
    presentViewController(alert, true);
}

void PageViewController::doGoBack()
{
    // Replacing or closing may let go of this screen: hold it until the end.
    auto self = sharedAs<PageViewController>();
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
    if (pageView() && pageView()->canGoBack()) {
        setCloseButtonHidden(false);
        pageView()->goBack();
        return;
    }
    popThisScreen();
}

namespace {

// Whether two addresses name the same page: the same address once the signed parameters and the
// fragment are left out.
bool isSamePage(const std::string& one, const std::string& other)
{
    auto page = [](const std::string& address) {
        std::string bare = CommonFunction::withoutSignedParameters(Url::escapedOnce(address));
        return bare.substr(0, bare.find('#'));
    };
    return page(one) == page(other);
}

} // namespace

void PageViewController::replaceWithPage(const std::string& address)
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // The page to go back to may be the screen right below, the one that opened this (the user
    // centre under its orders): back leads to it, not to a second copy of it.
    const UINavigationController::Stack& screens = navigation->viewControllers();
    if (screens.size() >= 2 && screens.back().get() == this) {
        auto below = std::dynamic_pointer_cast<PageViewController>(screens[screens.size() - 2]);
        if (below && isSamePage(below->currentAddress(), address)) {
            navigation->popViewControllerAnimated(true);
            return;
        }
    }
    std::shared_ptr<UIViewController> top = navigation->topViewController();
    std::shared_ptr<PageViewController> page = makePageScreen();
    page->setPageUrl(address);
    page->setIsHideCloseButton(false);
    // In the replaced screen's place, it hides the tab bar as that screen did.
    page->setHidesBottomBarWhenPushed(top && top->hidesBottomBarWhenPushed());
    navigation->pushViewController(page, true);
    UINavigationController::Stack stack = navigation->viewControllers();
    stack.erase(std::remove(stack.begin(), stack.end(), top), stack.end());
    navigation->setViewControllers(stack);
}

void PageViewController::rightButtonClick(UIControl*)
{
    // A script, once set, wins over any link set later: pages rely on it to keep their own handler.
    if (!rightNavigationButtonFunc_.empty()) {
        doJavaScriptFunction(rightNavigationButtonFunc_);
        return;
    }
    if (rightNavigationButtonLink_.empty() || !pageView())
        return;
    pageView()->loadRequest(URLRequest(Url::escapedOnce(CommonFunction::formatUrl(rightNavigationButtonLink_, "", Value()))));
}


// Navigation

bool PageViewController::checkUrlValiable(const std::string& address)
{
    // The signed parameters carry the login ticket: only the service's own hosts are asked for them,
    // however the address mentions its domains elsewhere.
    if (!CommonFunction::isOwnSite(address) || address.find("/Alipay/cbmobi") != std::string::npos)
        return true;
    // An address that is no URL yet is for the web view to turn down.
    std::optional<Url> url = Url::parse(address);
    return !url || (url->query() && url->query()->find("platform") != std::string::npos);
}

void PageViewController::openNewPageWithUrl(const std::string& address)
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    std::shared_ptr<PageViewController> page = makePageScreen();
    page->setPageUrl(address);
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

void PageViewController::reloadSourceUrl()
{
    if (WebContentView* view = pageView())
        view->loadRequest(URLRequest(pageUrl_));
}


PageViewController::NavigationVerdict PageViewController::judgeNavigation(const std::string& address, bool logged)
{
    if (address == "about:blank" || address.empty())
        return NavigationVerdict::Refuse;
    if (AnalyticsWebBridge::handle(Url::percentDecode(address), pageView()))
        return NavigationVerdict::Refuse;
    if (!checkUrlValiable(address))
        return NavigationVerdict::LoadSigned;

    if (logged)
        CommonFunction::printLog("webview load " + address);
    if (isFirstLoad_) {
        isFirstLoad_ = false;
    } else if (newPageTargetType_ == NewPageTargetNewPage) {
        return NavigationVerdict::OpenNewPage;
    } else if (rightButtonText().empty() && rightButtonImage().empty()) {
        // The previous page's share or page button goes with it.
        setRightBarButoonText("");
    }
    return NavigationVerdict::Allow;
}

std::optional<URLRequest> PageViewController::signedRequest(const URLRequest& request)
{
    // Loaded again with the signed common parameters; the first load is still to come.
    URLRequest signedRequest(CommonFunction::formatUrl(request.url, "", Value()));
    if (!checkUrlValiable(signedRequest.url))
        return std::nullopt;
    signedRequest.method = request.method;
    signedRequest.body = request.body;
    return signedRequest;
}


void PageViewController::showLoadSpinner()
{
    createDefaultTipsPanel("", false);
    // A navigation allowed may never start nor fail (a "javascript:" or "data:" address, a scheme
    // the web view does not fetch): the cap runs from the spinner's showing, not only from a start.
    capSpinner();
}

void PageViewController::capSpinner()
{
    // Never cancelled: every start caps the spinner of whatever load is showing it then.
    std::weak_ptr<PageViewController> weak = sharedAs<PageViewController>();
    MainQueue::postAfter(kSpinnerCapSeconds, [weak] {
        if (auto self = weak.lock())
            self->hideLoadView();
    });
}

void PageViewController::pageLoadFailed(const NSError& error, const std::string& logLine)
{
    hideTipsPanel();
    // Cancelled loads and refused navigations are the app's own doing, not failures to show.
    if (error.code == NSURLErrorCancelled || error.code == WebKitErrorFrameLoadInterruptedByPolicyChange)
        return;
    showErrorView();
    CommonFunction::printLog(logLine + error.localizedDescription());
}

void PageViewController::hideLoadView()
{
    hideTipsPanel();
}




void PageViewController::errorViewClick()
{
    AppBaseViewController::errorViewClick();
    reloadSourceUrl();
}

// Script bridge

void PageViewController::onMainQueue(const std::string& setting, std::function<void(PageViewController&)> work)
{
    if (isMainThread()) {
        auto self = sharedAs<PageViewController>();  // the work may close the screen
        work(*self);
        return;
    }
    // Only a weak reference is made here, on the script thread; the screen is locked on the main
    // thread, where it may also be let go.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    std::shared_ptr<PageScriptState> state = scriptState_;
    bool postTaker = state->enqueue(setting, [weak, work = std::move(work)] {
        if (auto self = std::static_pointer_cast<PageViewController>(weak.lock()))
            work(*self);
    });
    // One task on the main queue takes all the work waiting, however fast the page calls.
    if (postTaker) {
        MainQueue::post([state] {
            for (const PageScriptState::Work& waiting : state->takeWaitingWork())
                waiting();
        });
    }
}

void PageViewController::stopBridgeWaits()
{
    scriptState_->close();
}

void PageViewController::setTopbarTitle(const std::string& title)
{
    onMainQueue("title", [title](PageViewController& self) { self.setNavigationItemTitle(title); });
}

void PageViewController::setBack(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                                const std::string& alertMsg)
{
    scriptState_->setBackAction(type, currentUrl, targetUrl, alertMsg);
}

void PageViewController::setBackRule(const Value& type, const std::string& currentUrl, const std::string& targetUrl,
                                     const std::string& alertMsg)
{
    scriptState_->setBackAction(type, currentUrl, targetUrl, alertMsg);
}

void PageViewController::setBridgePageAddress(std::string address)
{
    scriptState_->setPageAddress(std::move(address));
}

void PageViewController::shareFriendTitle(const std::string& title, const std::string& description,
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
    onMainQueue("shareSheet", [record](PageViewController& self) {
        self.setShareInfo(record);
        self.showShareView();
    });
}

void PageViewController::share(const std::string& navTitle, const std::string& url, const std::string& title,
                              const std::string& desc, const std::string& image)
{
    auto record = std::make_shared<ShareInfoModel>();
    record->setTitle(title);
    record->setDesc(desc);
    record->setOpenUrl(url);
    record->setImageUrl(image);
    record->setLinkUrl(url);
    scriptState_->setShareInfo(record);
    onMainQueue("shareButton", [record, navTitle](PageViewController& self) {
        self.setShareInfo(record);
        self.setNavigationItemTitle(navTitle);
        auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 25, 20));
        button->setBackgroundImage(UIImage::imageNamed("shareIcon"), UIControlStateNormal);
        std::weak_ptr<PageViewController> weak = self.sharedAs<PageViewController>();
        button->addTarget(&self, [weak](UIControl*) {
            if (auto screen = weak.lock())
                screen->showShareView();
        }, UIControlEventTouchUpInside);
        self.navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(button));
    });
}

void PageViewController::closeAndRun(const Block& block)
{
    Block continuation = block;  // closing may let go of this screen and its blocks
    popThisScreen();
    continuation();
}

void PageViewController::setUserInfo(const Value& user)
{
    onMainQueue("", [user](PageViewController& self) {
        auto model = UserInfoModel::initWithCustomData(user);
        if (model->imAccount().empty()) {
            self.refuseUser();
            return;
        }
        // One write: a kill half-way through must not leave one user's id beside another's ticket.
        StorageCenter& store = StorageCenter::sharedInstance();
        bool flushed = store.setUserObjects(Value::dictionary({
            {"userid", model->userId()},
            {"username", model->userName()},
            {"phone", model->phone()},
            {"imAccount", model->imAccount()},
            {"imPassword", model->imPassword()},
            {"appTicket", model->ticket().value_or("")},
            {"token", model->token().value_or("")},
        }));
        // A flush that failed (a full disk) keeps the user for a later write: logged in. A store that
        // takes no change leaves nobody new logged in: the page stays, and says why.
        std::string refused = flushed ? std::string() : store.refusalReason();
        if (!refused.empty()) {
            self.refuseUser(refused);
            return;
        }
        NotificationCenter::defaultCenter().post(userChangedNotification);
        // The road that opened the page goes on once: a second hand-over (a double tap, a script
        // that calls twice) only stores its user, which the road reads when it comes to need it.
        if (Block continuation = std::exchange(self.loginSuccessBlock_, nullptr))
            self.closeAndRun(continuation);
    });
}

void PageViewController::refuseUser(const std::string& reason)
{
    CommonFunction::printLog("set userinfo fail");
    std::string text = kLoginNotTakenText;
    createAutoDimissTipsPanel(reason.empty() ? text : text + "（" + reason + "）", 1.5);
}

void PageViewController::logout()
{
    onMainQueue("", [](PageViewController& self) {
        CommonFunction::logout();
        CommonFunction::printLog("logout success");
        NotificationCenter::defaultCenter().post(userChangedNotification);
        self.didLogout();
    });
}

void PageViewController::pay(const Value& payInfo, const std::string& type)
{
    onMainQueue("", [payInfo, type](PageViewController& self) { self.startPayment(payInfo, type); });
}

void PageViewController::setNavRight(const std::string& show, const std::string& content,
                                    const std::string& actionType, const std::string& actionContent)
{
    if (show != "1")
        return;
    // The button's title, and the link or the script, are each the newest the page set.
    std::string setting = actionType == "1" ? "navRightLink" : actionType == "2" ? "navRightScript" : "navRight";
    onMainQueue(setting, [content, actionType, actionContent](PageViewController& self) {
        self.setRightBarButoonText(content);
        if (actionType == "1")
            self.rightNavigationButtonLink_ = actionContent;
        else if (actionType == "2")
            self.rightNavigationButtonFunc_ = actionContent;
    });
}

void PageViewController::setPageType(const std::string& type)
{
    if (type != "articleDetail" && type != "productDetail")
        return;
    onMainQueue("pageType:" + type, [type](PageViewController& self) {
        if (type == "articleDetail")
            self.pageViewType_ = PageViewTypeArticle;
        else if (type == "productDetail")
            self.pageViewType_ = PageViewTypeProduct;
    });
}

// Sharing and payment

void PageViewController::showShareView()
{
    if (pageViewType_ == PageViewTypeNormal || pageViewType_ == PageViewTypeArticle)
        AnalyticsClient::shared().trackEvent("Corvel_Article_Share_Click");
    else if (pageViewType_ == PageViewTypeProduct)
        AnalyticsClient::shared().trackEvent("Corvel_Product_Detail_Share");
    AppBaseViewController::showShareView();
}

void PageViewController::observePaymentEnd()
{
    if (observesPaymentEnd_)
        return;
    observesPaymentEnd_ = true;
    // WeChat has answered, paid or not: the payment is no longer being started, whatever time the
    // overlay had left.
    std::weak_ptr<PageViewController> weak = sharedAs<PageViewController>();
    NotificationCenter::defaultCenter().addObserver(sharedAs<PageViewController>(), "WxPayEndNotification",
                                                    [weak](const Notification&) {
                                                        auto self = weak.lock();
                                                        if (self && self->hud() &&
                                                            self->hud()->detailText() == kStartingPaymentText)
                                                            self->hideTipsPanel();
                                                    });
}

std::string PageViewController::getValueForKey(const std::string& key, const Value& from,
                                              const std::string& defaultValue) const
{
    return AppBaseModel().getValueForKey(key, from, defaultValue);
}

void PageViewController::startPayment(const Value& payInfo, const std::string& type)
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
    createAutoDimissTipsPanel(kStartingPaymentText, 1.0);
    observePaymentEnd();
    // The time stamp is read as a 32-bit integer, which saturates, and handed over as its bits.
    int64_t stamp = std::clamp<int64_t>(textIntegerValue(timeStamp), std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
    WXHandle::payWithPartnerId(partnerId, prepayId, package, nonceStr, uint32_t(int32_t(stamp)), sign);
    // Every payment started adds an observation, so each success reaches the screen once per start.
    std::weak_ptr<PageViewController> weak = sharedAs<PageViewController>();
    NotificationCenter::defaultCenter().addObserver(sharedAs<PageViewController>(), "WxPaySuccessNotification",
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock())
                                                            self->wxPaySuccess();
                                                    });
}

