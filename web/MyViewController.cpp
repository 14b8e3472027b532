#include "web/MyViewController.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr double kTabBarHeight = 50;
constexpr const char* kUserCentrePath = "/Ucenter/index.html";

} // namespace

MyViewController::MyViewController()
{
    setNewPageTargetType(NewPageTargetNewPage);
    setIsHideNavigationLeftButton(true);
    setIsForbiddenDownScroll(true);
    CGRect screen = UIScreen::mainScreen().bounds();
    setWebviewRect(CGRectMake(0, 0, screen.width(), screen.height() - kTabBarHeight));
    setPageUrl(CommonFunction::formatUrl(AppConfig::mobileWebHost(), kUserCentrePath, Value()));
}

void MyViewController::reloadUserCentre()
{
    // Signed afresh: the user centre shows whoever the ticket of this moment names, not the login
    // there was when the tab was made.
    setPageUrl(CommonFunction::formatUrl(AppConfig::mobileWebHost(), kUserCentrePath, Value()));
    // A reload still waiting for its turn gives way: only the newest counts as the first load, so
    // that hand-overs in a row never leave a reload to be taken for a link.
    if (webview())
        webview()->stopLoading();
    setIsFirstLoad(true);
    reloadSourceUrl();
}

void MyViewController::viewDidLoad()
{
    // The tab is made at start-up, but its page first loads when the tab first shows, perhaps after
    // a log-in on another road (the concierge's login page): signed now, it shows who is logged in
    // now.
    setPageUrl(CommonFunction::formatUrl(AppConfig::mobileWebHost(), kUserCentrePath, Value()));
    WebViewController::viewDidLoad();
}

void MyViewController::didReceiveMemoryWarning()
{
    WebViewController::didReceiveMemoryWarning();
}

void MyViewController::openNewPageWithUrl(const std::string& address)
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // Logging in or out on the new page changes what the user centre shows: it loads again, as its
    // own first load so that it stays in the tab.
    auto self = sharedAs<MyViewController>();
    Block reload = [self] { self->reloadUserCentre(); };
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(address);
    page->setHidesBottomBarWhenPushed(true);
    page->setLoginSuccessBlock(reload);
    page->setLogoutBlock(reload);
    navigation->pushViewController(page, true);
}

void MyViewController::reloadPage()
{
    if (isFirstLoad() || !webview() || webview()->isLoading())
        return;
    reloadUserCentre();
}

void MyViewController::didLogout()
{
    reloadUserCentre();
}

void MyViewController::followUserChange()
{
    reloadUserCentre();
}
