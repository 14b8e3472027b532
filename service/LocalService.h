#pragma once

// The whole local travel service on 127.0.0.1, as `corvel`, `corvel-service` and the end-to-end
// tests start it: the app API with the travel catalogue, the mobile web site's pages and the
// catalogue's pictures, and the concierge end of the chat, on one port.
//
// Ownership: owns its server and catalogue; destroying it stops the server. Start and stop it from
// one thread; the server answers on threads of its own.

#include "service/AppApiServer.h"
#include "service/ConciergeService.h"
#include "service/OrderBook.h"
#include "service/TravelService.h"

#include <string>

class LocalService {
public:
    LocalService();
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Listens on `port`, or on a free port when it is 0; false when it can't.
    bool start(int port = 0);
    void stop();

    // "127.0.0.1:<port>", the app API host as AppConfig takes it.
    std::string apiHost() const { return server_.host(); }
    // "http://127.0.0.1:<port>", the mobile web site.
    std::string webHost() const { return "http://" + server_.host(); }

    AppApiServer& server() { return server_; }
    TravelService& travel() { return travel_; }
    ConciergeService& concierge() { return concierge_; }
    OrderBook& orders() { return orders_; }

private:
    AppApiServer server_;
    TravelService travel_;
    ConciergeService concierge_;
    OrderBook orders_;
};
