#include "web/MyViewController.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr double kTabBarHeight = 50;

} // namespace

MyViewController::MyViewController()
{
    setNewPageTargetType(NewPageTargetNewPage);
    setIsHideNavigationLeftButton(true);
    setIsForbiddenDownScroll(true);
    CGRect screen = UIScreen::mainScreen().bounds();
    setWebviewRect(CGRectMake(0, 0, screen.width(), screen.height() - kTabBarHeight));
    setPageUrl(CommonFunction::formatUrl(AppConfig::mobileWebHost(), "/Ucenter/index.html", Value()));
}

void MyViewController::reloadUserCentre()
{
    // Signed afresh: the user centre shows whoever the ticket of this moment names, not the login
    // there was when the tab was made.
    setPageUrl(CommonFunction::formatLoadableUrl(AppConfig::mobileWebHost(), "/Ucenter/index.html", Value()));
    setIsFirstLoad(true);
    reloadSourceUrl();
}

void MyViewController::viewDidLoad()
{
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
