#pragma once

// How a WKWebView is made: the process pool it shares (cookies and caches) and the user content
// controller with its script message handlers. A new configuration has a pool of its own and an
// empty controller. A web view keeps the configuration it was made with.
//
// Main thread only.

#include "platform/web/WKProcessPool.h"
#include "platform/web/WKUserContentController.h"

#include <memory>

class WKWebViewConfiguration {
public:
    WKWebViewConfiguration() = default;
    WKWebViewConfiguration(const WKWebViewConfiguration&) = delete;
    WKWebViewConfiguration& operator=(const WKWebViewConfiguration&) = delete;

    const std::shared_ptr<WKProcessPool>& processPool() const { return processPool_; }
    void setProcessPool(std::shared_ptr<WKProcessPool> pool) { processPool_ = std::move(pool); }
    const std::shared_ptr<WKUserContentController>& userContentController() const { return userContentController_; }
    void setUserContentController(std::shared_ptr<WKUserContentController> controller)
    {
        userContentController_ = std::move(controller);
    }

private:
    std::shared_ptr<WKProcessPool> processPool_ = std::make_shared<WKProcessPool>();
    std::shared_ptr<WKUserContentController> userContentController_ = std::make_shared<WKUserContentController>();
};
