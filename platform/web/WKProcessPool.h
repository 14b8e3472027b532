#pragma once

// The process pool of the newer web view, WebKit's WKProcessPool: web views created with the same
// pool share their web content process, and with it their cookies and caches. Here a pool is only
// an object with an identity; web views keep a shared_ptr to the pool they were given.

class WKProcessPool {
public:
    WKProcessPool() = default;
    WKProcessPool(const WKProcessPool&) = delete;
    WKProcessPool& operator=(const WKProcessPool&) = delete;
};
