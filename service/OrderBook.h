#pragma once

// The orders of the local travel service as its order page shows them ("/Order/index?oid=30001";
// 30001 when no order is named). An order waits for its payment: the page offers 微信支付, which
// hands WeChat the order's prepay id. When WeChat's side tells the service that a prepay id was paid
// (notePaid: what WeChat's server does for the merchant once the person has paid), its order is paid
// from then on and the page says 已支付 instead.
//
// Ownership: the server owns the page's filler, which shares the paid orders with this object, so
// either may be destroyed first. Threads: every operation is safe from any thread.

#include "service/AppApiServer.h"

#include <memory>
#include <string>

class OrderBook {
public:
    static constexpr const char* orderPagePath = "/Order/index.html";
    static constexpr const char* defaultOrder = "30001";

    explicit OrderBook(AppApiServer& server);
    OrderBook(const OrderBook&) = delete;
    OrderBook& operator=(const OrderBook&) = delete;

    // The prepay id the order page hands WeChat for order `oid`.
    static std::string prepayIdOf(const std::string& oid);
    // WeChat's side says that `prepayId` was paid; false when it names no order of this service.
    bool notePaid(const std::string& prepayId);
    bool isPaid(const std::string& oid) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
