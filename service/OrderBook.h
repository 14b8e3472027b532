#pragma once

// The orders of the local travel service, each of one traveller and one product of the catalogue,
// as a real service keeps them. The booking form ("/Order/book.html?pid=10101", which a product
// page links to) shows the product and books it: posted to the order page, it makes a new order of
// that product for the traveller whose login ticket the request carries ("app_ticket"), numbered
// from 30001 on, and shows it; a guest is asked to log in first, and a product the catalogue lacks
// is a 404. The order page shows an order it names ("?oid=30001"), with its product's title and
// price, only to its traveller (to anyone else it is a 404), and without a name the traveller's
// newest order, or that there is none.
//
// An order waits for its payment: the page offers 微信支付, which hands WeChat the order's prepay id.
// When WeChat's side tells the service that a prepay id was paid (notePaid: what WeChat's server does
// for the merchant once the person has paid), its order is paid from then on and the page says 已支付.
//
// Ownership: the server owns the page's handlers, which share the orders with this object, so either
// may be destroyed first. Threads: every operation is safe from any thread.

#include "service/AppApiServer.h"
#include "service/TravelService.h"

#include <memory>
#include <string>

class OrderBook {
public:
    static constexpr const char* orderPagePath = "/Order/index.html";
    static constexpr const char* bookingPagePath = "/Order/book.html";

    // `products`: the catalogue the bookings name their products from.
    OrderBook(AppApiServer& server, TravelService::ProductLookup products);
    OrderBook(const OrderBook&) = delete;
    OrderBook& operator=(const OrderBook&) = delete;

    // A new order of product `pid` for the traveller of `ticket`: its id, or "" for a ticket the
    // service does not know or a product the catalogue lacks.
    std::string book(const std::string& ticket, const std::string& pid);
    // The prepay id the order page hands WeChat for order `oid`.
    static std::string prepayIdOf(const std::string& oid);
    // WeChat's side says that `prepayId` was paid; false when it names no order of this service.
    bool notePaid(const std::string& prepayId);
    bool isPaid(const std::string& oid) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
