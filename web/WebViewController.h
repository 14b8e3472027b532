#pragma once

// The screen that shows the service's mobile web site: product and article pages, booking and
// order pages, the login page and, as MyViewController, the user centre of the tab "我的".
//
// For every navigation of its web view it decides whether the page loads, is refused, is loaded
// again with the signed common parameters (pages of the service's own domains must carry them), or
// opens in a new screen. It shows a spinner while a page loads (for at most 20 seconds of the
// platform clock per load), the base screen's error view when a load fails, and a back / close pair
// in the bar whose back tap follows the back rules that pages set. Each loaded page gets the screen
// as its script object "cvapi" (CorvelJsProtocol).
//
// Other screens open a page by making a WebViewController, setting pageUrl (and, for the login
// page, loginSuccessBlock), asking it to hide the bottom bar when pushed, and pushing it.
//
// Thread: main thread, except the CorvelJsProtocol operations, which pages call on their script
// thread; each says below what it does there and what it moves to the main queue.
//
// Ownership: made with std::make_shared; owns its web view, its bar views and its script state
// (back rules, share record). Its continuation blocks keep alive what they capture.

#include "app/base/AppBaseViewController.h"
#include "platform/web/UIWebView.h"
#include "web/CorvelJsProtocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class PageScriptState;
class ScriptContext;
class UIButton;

enum NewPageTargetType : int32_t {
    NewPageTargetNewPage = 1,  // every navigation after the first opens a new screen
    NewPageTargetInPlace = 2,  // navigations load in this screen
};

enum PageViewType : int32_t {
    PageViewTypeNormal = 1,
    PageViewTypeProduct = 2,
    PageViewTypeArticle = 3,
};

enum BackActionType : int32_t {
    BackActionClose = 1,
    BackActionReplace = 2,
};

class WebViewController : public AppBaseViewController, public UIWebViewDelegate, public CorvelJsProtocol {
public:
    using Block = std::function<void()>;

    // Creation and lifetime
    WebViewController();
    ~WebViewController() override;

    // View life cycle
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // What creators set (before the view loads)
    const std::string& pageUrl() const { return pageUrl_; }
    void setPageUrl(std::string url) { pageUrl_ = std::move(url); }
    bool isFirstLoad() const { return isFirstLoad_; }
    void setIsFirstLoad(bool first) { isFirstLoad_ = first; }
    bool isHideCloseButton() const { return isHideCloseButton_; }
    void setIsHideCloseButton(bool hide) { isHideCloseButton_ = hide; }
    CGRect webviewRect() const { return webviewRect_; }
    void setWebviewRect(CGRect rect) { webviewRect_ = rect; }
    bool isForbiddenDownScroll() const { return isForbiddenDownScroll_; }
    void setIsForbiddenDownScroll(bool forbidden) { isForbiddenDownScroll_ = forbidden; }
    int64_t viewTitleType() const { return viewTitleType_; }
    void setViewTitleType(int64_t type) { viewTitleType_ = type; }
    int32_t newPageTargetType() const { return newPageTargetType_; }
    void setNewPageTargetType(int32_t type) { newPageTargetType_ = type; }
    // Run after a page hands over a user with a messaging account (the screen closes first).
    const Block& loginSuccessBlock() const { return loginSuccessBlock_; }
    void setLoginSuccessBlock(Block block) { loginSuccessBlock_ = std::move(block); }
    // Run after a page logs out (the screen closes first).
    const Block& logoutBlock() const { return logoutBlock_; }
    void setLogoutBlock(Block block) { logoutBlock_ = std::move(block); }

    // What the screen holds
    std::shared_ptr<UIWebView> webview() const { return webview_; }
    std::shared_ptr<ScriptContext> jsContext() const { return jsContext_; }
    // Every back rule, keyed by page address (a copy).
    Value backActionDictionary() const;
    const std::string& rightNavigationButtonFunc() const { return rightNavigationButtonFunc_; }
    const std::string& rightNavigationButtonSource() const { return rightNavigationButtonSource_; }
    const std::string& rightNavigationButtonLink() const { return rightNavigationButtonLink_; }
    int32_t pageViewType() const { return pageViewType_; }

    // Bar
    void initCustomNavigationBar();
    // Shows the close button beside the back button (NO), or clips it away (YES).
    void setCloseButtonHidden(bool hidden);
    std::shared_ptr<UIView> leftNavigationView() const { return leftNavigationView_; }
    std::shared_ptr<UIView> backView() const { return backView_; }
    std::shared_ptr<UIView> closeView() const { return closeView_; }
    std::shared_ptr<UIButton> backButton() const { return backButton_; }
    std::shared_ptr<UIButton> closeButton() const { return closeButton_; }
    void closeButtonClick();
    void leftButtonClick(UIControl* sender) override;
    void rightButtonClick(UIControl* sender) override;
    // The back action: a page's back rule, else back in the page history, else close the screen.
    void doGoBack();

    // Navigation
    // Whether the address's host is one of the service's own web domains or a host under one.
    static bool isServiceSite(const std::string& address);
    // The URL rule: pages of the service's own hosts need "platform" in their query (the URL's
    // query, not the fragment), except those under "/Alipay/cbmobi"; every other address is valid.
    static bool checkUrlValiable(const std::string& address);
    // Whether a page at this address gets "cvapi": pages of the service's own hosts and of the
    // mobile web site the app is configured with.
    static bool mayUseBridge(const std::string& address);
    virtual void openNewPageWithUrl(const std::string& address);
    void reloadSourceUrl();
    void hideLoadView();
    void errorViewClick() override;
    // Runs script text in the page, for the right bar button; the result is ignored.
    void doJavaScriptFunction(const std::string& script);

    // Sharing and payment
    // Counts the share tap of a product or article page, then opens the sheet as the base screen does.
    void showShareView() override;
    // A page's payment, on the main thread: WeChat Pay ("weixin") with the page's pay data.
    void startPayment(const Value& payInfo, const std::string& type);
    // "WxPaySuccessNotification": loads the order page of the last payment in this web view.
    void wxPaySuccess();
    // A pay data value as text, "" when absent or when payInfo is not a dictionary.
    std::string getValueForKey(const std::string& key, const Value& from, const std::string& defaultValue) const;

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequest(UIWebView* webView, const URLRequest& request,
                                           UIWebViewNavigationType type) override;
    void webViewDidStartLoad(UIWebView* webView) override;
    void webViewDidFinishLoad(UIWebView* webView) override;
    void webViewDidFailLoadWithError(UIWebView* webView, const NSError& error) override;

    // CorvelJsProtocol, called on the page's script thread. setBack and the share record take
    // effect before the call returns; everything else runs later on the main queue.
    void setTopbarTitle(const std::string& title) override;
    void setBack(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                 const std::string& alertMsg) override;
    void shareFriendTitle(const std::string& title, const std::string& description, const std::string& url,
                          const std::string& image, const std::string& copylink) override;
    void share(const std::string& navTitle, const std::string& url, const std::string& title,
               const std::string& desc, const std::string& image) override;
    void setUserInfo(const Value& user) override;
    void logout() override;
    void pay(const Value& payInfo, const std::string& type) override;
    void setNavRight(const std::string& show, const std::string& content, const std::string& actionType,
                     const std::string& actionContent) override;
    void setPageType(const std::string& type) override;

protected:
    // Pops this screen when it is on top of its navigation stack.
    void popThisScreen();

private:
    // The address of the page the web view shows.
    std::string currentAddress() const;
    // Runs `work` on the main queue if the screen is still there then.
    void onMainQueue(std::function<void(WebViewController&)> work);
    void showBackConfirmation(const std::string& message);
    void replaceWithPage(const std::string& address);
    void installBridge();
    // Closes the screen when it is on top (never another screen in its place), then runs `block`
    // (kept by the caller past the close), also when nothing was closed: the user did log in or out.
    void closeAndRun(const Block& block);

    // Fields creators set
    std::string pageUrl_;
    bool isFirstLoad_ = true;
    bool isHideCloseButton_ = true;
    CGRect webviewRect_;
    bool isForbiddenDownScroll_ = false;
    int64_t viewTitleType_ = 0;
    int32_t newPageTargetType_ = NewPageTargetInPlace;
    Block loginSuccessBlock_;
    Block logoutBlock_;

    // Internal fields
    std::shared_ptr<UIWebView> webview_;
    std::shared_ptr<ScriptContext> jsContext_;
    std::shared_ptr<PageScriptState> scriptState_;
    std::string rightNavigationButtonFunc_;
    std::string rightNavigationButtonSource_;
    std::string rightNavigationButtonLink_;
    int32_t pageViewType_ = PageViewTypeNormal;
    std::shared_ptr<UIView> leftNavigationView_;
    std::shared_ptr<UIView> backView_;
    std::shared_ptr<UIView> closeView_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> closeButton_;
    double spaceOfbackAndClose_ = 8.0;
};
