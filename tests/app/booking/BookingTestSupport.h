#pragma once

// A fixture for the booking tab against the local travel service over real HTTP: a fresh data
// folder and analytics log, the app-API server with the catalogue, an application whose window
// shows the tab shell's shape (a root navigation controller over a tab bar controller whose tab is
// a navigation controller), and a way to hold search replies back to let them arrive out of order.

#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/NotificationLog.h"
#include "support/TempDataFolder.h"

#include "app/shell/PageOpener.h"
#include "core/base/AppConfig.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "service/TravelService.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BookingTestDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    std::shared_ptr<UIWindow> window_;
};

// Holds back the search replies whose query a predicate picks until released. The search is
// answered from the catalogue as the service answers it.
class SearchGate {
public:
    using Picker = std::function<bool(const Value& query)>;

    void install(AppApiServer& server, TravelService& service)
    {
        server.handle(TravelService::searchPath, [this, &server, &service](const Value& query) {
            wait(query);
            TravelCatalogue::ProductQuery search;
            search.page = std::stoll(query["page"].asString());
            search.destId = query["dest_id"].asString();
            search.mark = query["mark"].asString();
            if (query.contains("depart_city"))
                search.departCity = std::stoll(query["depart_city"].asString());
            AppApiServer::Reply reply;
            reply.data = service.catalogue().searchProducts(search, server.host());
            reply.extra["size"] = TravelCatalogue::productPageSize;
            return reply;
        });
    }
    void holdWhen(Picker picker)
    {
        std::lock_guard lock(mutex_);
        picker_ = std::move(picker);
        released_ = false;
    }
    size_t held() const
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        picker_ = nullptr;
        released_ = true;
        changed_.notify_all();
    }

private:
    void wait(const Value& query)
    {
        std::unique_lock lock(mutex_);
        if (!picker_ || !picker_(query))
            return;
        ++held_;
        changed_.wait(lock, [this] { return released_; });
        --held_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Picker picker_;
    size_t held_ = 0;
    bool released_ = false;
};

class BookingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        AnalyticsClient::shared().reset();
        PageOpener::setMaker({});
        // As the app is pointed at the local service: its pages are the service's own.
        AppConfig::setWebDomains({api.server().host()});
        AppConfig::setMobileWebHost("http://" + api.server().host());
        delegate = std::make_shared<BookingTestDelegate>();
        delegate->window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        UIApplication::sharedApplication().setDelegate(delegate);
    }

    void TearDown() override
    {
        gate.release();
        // Every request of the test is answered before the server goes: a reply that came later would
        // reach the next test's screens through the shared notification centre.
        EXPECT_TRUE(spinUntil([&] {
            return results.posts.size() >=
                   queriesOn(TravelService::searchPath).size() + queriesOn(TravelService::conditionsPath).size();
        }));
        RunLoop::main().runUntilIdle();
        RunLoop::main().discardDelayedWork();
        if (delegate->window_)
            delegate->window_->setRootViewController(nullptr);
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    }

    // Puts `screen` in the booking tab of a tab shell in the key window.
    void showInTab(const std::shared_ptr<UIViewController>& screen)
    {
        tabNavigation = std::make_shared<UINavigationController>(screen);
        auto tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({tabNavigation});
        rootNavigation = std::make_shared<UINavigationController>(tabs);
        rootNavigation->setNavigationBarHidden(true);
        delegate->window_->setRootViewController(rootNavigation);
        delegate->window_->makeKeyAndVisible();
        delegate->window_->layoutIfNeeded();
    }

    void layout() { delegate->window_->layoutIfNeeded(); }

    // The queries the server received on `path`, in order.
    std::vector<Value> queriesOn(const std::string& path) { return api.queriesOn(path); }

    std::vector<std::string> eventIds() const
    {
        std::vector<std::string> ids;
        for (const AnalyticsEvent& event : AnalyticsClient::shared().events())
            ids.push_back(event.id);
        return ids;
    }

    TempDataFolder dataFolder;
    SearchGate gate;  // outlives the server, whose threads may wait in it
    LocalAppApi api;
    TravelService service{api.server()};
    std::shared_ptr<BookingTestDelegate> delegate;
    std::shared_ptr<UINavigationController> tabNavigation;
    std::shared_ptr<UINavigationController> rootNavigation;
    SimulatedUser user;
    NotificationLog results{"getProductCondsCb", "getProductCondsFailureCb", "getBookProductsCb",
                            "getBookProductsEndCb", "getBookProductsFailureCb"};
};

