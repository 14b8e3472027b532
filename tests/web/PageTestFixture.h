#pragma once

// A window with a navigation controller over a plain root screen, the local service serving its
// mobile web pages (product and article pages from its catalogue) on a free port (the service's own web domain and the mobile web host pointed at
// it), and a fresh data folder, for tests that open real pages in page screens.

#include "core/base/AppConfig.h"
#include "platform/foundation/HttpCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/AnalyticsWebBridge.h"
#include "service/AppApiServer.h"
#include "service/OrderBook.h"
#include "service/TravelService.h"
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "web/WebViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        ImClient::shared().reset();
        HttpCookieStorage::shared().deleteAllCookies();
        AnalyticsWebBridge::reset();
        api.server().servePages(AppApiServer::defaultPagesFolder());
        host = api.server().host();
        AppConfig::setMobileWebHost("http://" + host);
        AppConfig::setWebDomains({host});

        root = std::make_shared<UIViewController>();
        navigation = std::make_shared<UINavigationController>(root);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        window.reset();
        navigation.reset();
        root.reset();
        drain();
        RunLoop::main().discardDelayedWork();
        ImClient::shared().reset();
        UIApplication::sharedApplication().reset();
    }

    // Runs the work posted to the main queue so far (and what is due before it), then returns.
    static void drain()
    {
        auto done = std::make_shared<bool>(false);
        MainQueue::post([done] { *done = true; });
        ASSERT_TRUE(spinUntil([done] { return *done; }));
    }

    // "http://127.0.0.1:<port>" followed by `path`.
    std::string site(const std::string& path) const { return "http://" + host + path; }

    // Pushes a page screen for `address` and waits until `ready` holds (by default: the page has
    // loaded and has the bridge).
    std::shared_ptr<WebViewController> open(const std::string& address,
                                            std::function<bool(WebViewController&)> ready = {})
    {
        auto page = std::make_shared<WebViewController>();
        page->setPageUrl(address);
        page->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(page, false);
        EXPECT_TRUE(waitForPage(*page, ready)) << address;
        return page;
    }

    // Opens a page of the local site and waits until it has set its bar title to `title`.
    std::shared_ptr<WebViewController> openTitled(const std::string& path, const std::string& title)
    {
        return open(site(path), [title](WebViewController& p) { return p.title() == title; });
    }

    static bool loaded(WebViewController& page)
    {
        return page.webview() && !page.webview()->isLoading() && page.jsContext();
    }

    static bool waitForPage(WebViewController& page, const std::function<bool(WebViewController&)>& ready = {})
    {
        return spinUntil([&] { return loaded(page) && (!ready || ready(page)); });
    }

    static bool titled(WebViewController& page, const std::string& title)
    {
        return waitForPage(page, [&](WebViewController& p) { return p.title() == title; });
    }

    // The page requests the service received for `path`.
    std::vector<AppApiServer::PageRequest> requestsFor(const std::string& path)
    {
        std::vector<AppApiServer::PageRequest> found;
        for (const auto& request : api.server().pageRequests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }

    static bool errorViewShown(PageViewController& page)
    {
        return page.errorView() && page.errorView()->superview();
    }

    static bool spinnerShown(PageViewController& page)
    {
        auto hud = page.hud();
        return hud && hud->superview() && hud->isShowing();
    }

    TempDataFolder dataFolder;
    LocalAppApi api;
    TravelService travel{api.server()};  // the product and article pages of the catalogue
    OrderBook orders{api.server(), travel.productLookup()};  // the booking form and the order page
    std::string host;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};
