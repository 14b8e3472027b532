#pragma once

// What the two page screens share, whichever web view shows their pages: WebViewController (the
// older web view, pages call the bridge object "cvapi") and WkWebViewController (the newer one,
// pages post script messages). Both show the service's mobile web site the same way:
//
// For every navigation the screen decides whether the page loads, is refused, is loaded again with
// the signed common parameters (pages of the service's own domains must carry them), or opens in a
// new screen. It shows a spinner while a page loads (for at most 20 seconds of the platform clock
// per load), the base screen's error view when a load fails, and a back / close pair in the bar
// whose back tap follows the back rules that pages set. The nine bridge operations (CorvelJsProtocol)
// are implemented here; each says what it does at once and what it does on the main thread.
//
// Thread: main thread, except the bridge operations, which the older web view's pages call on
// their script thread (the newer one's arrive on the main thread).
//
// Ownership: made with std::make_shared; owns its bar views and its script state (back rules, share
// record). The subclass owns the web view.

#include "core/base/AppBaseViewController.h"
#include "platform/foundation/NSError.h"
#include "platform/web/URLRequest.h"
#include "web/CorvelJsProtocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PageScriptState;
class UIButton;
class WebContentView;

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

class PageViewController : public AppBaseViewController, public CorvelJsProtocol {
public:
    using Block = std::function<void()>;

    // Posted on the main thread when a page has handed over a user or logged out: every page screen
    // showing the user centre loads it again, signed for whoever is logged in now.
    static constexpr const char* userChangedNotification = "UserChangedNotification";

    ~PageViewController() override;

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
    // Run once, after the first hand-over of a user with a messaging account (the screen closes
    // first); later hand-overs store their user only.
    const Block& loginSuccessBlock() const { return loginSuccessBlock_; }
    void setLoginSuccessBlock(Block block) { loginSuccessBlock_ = std::move(block); }

    // What the screen holds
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
    // The URL rule: pages of the service's own hosts need "platform" in their query (the URL's
    // query, not the fragment), except those under "/Alipay/cbmobi"; every other address is valid.
    static bool checkUrlValiable(const std::string& address);
    // Pushes a new page screen of the same kind for the address.
    virtual void openNewPageWithUrl(const std::string& address);
    void reloadSourceUrl();
    void hideLoadView();
    void errorViewClick() override;
    // Runs script text in the page, for the right bar button; the result is ignored.
    virtual void doJavaScriptFunction(const std::string& script) = 0;

    // Sharing and payment
    // Counts the share tap of a product or article page, then opens the sheet as the base screen does.
    void showShareView() override;
    // A page's payment, on the main thread: WeChat Pay ("weixin") with the page's pay data.
    void startPayment(const Value& payInfo, const std::string& type);
    // "WxPaySuccessNotification": shows the order page of the last payment.
    virtual void wxPaySuccess() = 0;
    // A pay data value as text, "" when absent or when payInfo is not a dictionary.
    std::string getValueForKey(const std::string& key, const Value& from, const std::string& defaultValue) const;

    // The bridge operations. setBack and the share record take effect before the call returns;
    // everything else runs on the main thread: at once when called there, else later, in the order
    // of the calls (a page calling in a loop has its repeated settings collapse to the newest, and
    // waits for the main thread when it hands over users, logs out or pays faster than that runs).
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
    // setBack with the type kept as the page passed it (a number or a text).
    void setBackRule(const Value& type, const std::string& currentUrl, const std::string& targetUrl,
                     const std::string& alertMsg);

protected:
    PageViewController();

    // What each web view does its own way
    virtual WebContentView* pageView() const = 0;
    // The address of the page the web view shows.
    virtual std::string currentAddress() const = 0;
    virtual std::shared_ptr<PageViewController> makePageScreen() const = 0;
    // After a page logged out (on the main thread).
    virtual void didLogout() {}
    // After a log-in or log-out on any page: a user centre shown here loads again, signed afresh.
    virtual void followUserChange();
    // Whether the address is the user centre of the service's own site.
    static bool isUserCentre(const std::string& address);

    // The set-up both screens begin their viewDidLoad with: the base screen, the bar, the web view's
    // frame (webviewRect less the bars) and the percent-encoded pageUrl.
    void preparePageScreen();

    // The navigation policy up to its answer, for the absolute address of a navigation.
    enum class NavigationVerdict { Refuse, Allow, OpenNewPage, LoadSigned };
    NavigationVerdict judgeNavigation(const std::string& address, bool logged);
    // The request that carries the signed common parameters in place of `request`; none when even
    // that would fail the URL rule, so that a rewrite never leads to another.
    static std::optional<URLRequest> signedRequest(const URLRequest& request);

    // The page whose calls come next (back rules are filed under its address).
    void setBridgePageAddress(std::string address);

    // The spinner of an allowed navigation, hidden 20 seconds from now at the latest.
    void showLoadSpinner();
    // Hides the spinner 20 seconds from now (at every load start).
    void capSpinner();
    // A failed load: the spinner goes, and the error view comes unless the app itself cancelled the
    // load or refused a navigation; `logLine` and the error go to the log.
    void pageLoadFailed(const NSError& error, const std::string& logLine);

    // A script waiting for the main thread to take its bridge calls waits no more: for the web
    // view's owner to call before it lets the view (and its script thread) go.
    void stopBridgeWaits();

    // Pops this screen when it is on top of its navigation stack.
    void popThisScreen();
    // Closes the screen when it is on top (never another screen in its place), then runs `block`
    // (kept by the caller past the close), also when nothing was closed: the user did log in or out.
    void closeAndRun(const Block& block);

private:
    // Runs `work` on the main thread: now when called there, else on the main queue if the screen
    // is still there then. `setting` names what the work sets when only its newest value counts
    // (PageScriptState::enqueue); empty for work that must run every time.
    void onMainQueue(const std::string& setting, std::function<void(PageViewController&)> work);
    void showBackConfirmation(const std::string& message);
    // Hides the overlay that says a payment is starting once WeChat answers ("WxPayEndNotification").
    void observePaymentEnd();
    void observeUserChanges();
    // A hand-over the app cannot take (no messaging account, or a store that takes no change): whoever was
    // logged in stays so, the page stays, and the person is told, whatever the page says.
    void refuseUser(const std::string& reason = {});  // "登录失败", with why the store took nothing
    void replaceWithPage(const std::string& address);

    // Fields creators set
    std::string pageUrl_;
    bool isFirstLoad_ = true;
    bool isHideCloseButton_ = true;
    CGRect webviewRect_;
    bool isForbiddenDownScroll_ = false;
    int64_t viewTitleType_ = 0;
    int32_t newPageTargetType_ = NewPageTargetInPlace;
    Block loginSuccessBlock_;

    // Internal fields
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
    bool observesPaymentEnd_ = false;
};
