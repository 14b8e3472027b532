/*
 * Keeps the local service's orders in a State shared by this object and the three handlers it
 * registers: the booking page, the order page, and a form post to the order page that books. Order
 * ids count up from kFirstOrder as decimal strings. A prepay id is kPrepayPrefix followed by the
 * order id, and notePaid strips the prefix to find the order again. The mutex guards only the
 * order map and the counter; product lookups run outside it.
 */
#include "service/OrderBook.h"

#include "service/TravellerAccounts.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

constexpr const char* kPrepayPrefix = "wx20141027200939";
constexpr int64_t kFirstOrder = 30001;

struct Order {
    std::string userId;
    std::string pid;
    bool paid = false;
};

// The user id of the traveller whose ticket the request carries; "" for a guest.
std::string userOf(const Value& query)
{
    // An unknown ticket yields "", which every caller here treats as a guest.
    std::optional<Value> traveller = TravellerAccounts::byTicket(query["app_ticket"].asString());
    return traveller ? (*traveller)["user_id"].asString() : std::string();
}

// The order page for no order: what it says in its place.
Value noOrder(const std::string& notice)
{
    return Value::dictionary(
        {{"oid", ""}, {"prepay_id", ""}, {"paid", "0"}, {"notice", notice}, {"title", ""}, {"price", ""}});
}

} // namespace

struct OrderBook::State {
    explicit State(TravelService::ProductLookup lookup) : products(std::move(lookup)) {}

    const TravelService::ProductLookup products;
    mutable std::mutex mutex;
    std::map<std::string, Order> orders;  // by id
    int64_t next = kFirstOrder;

    // A new order of `userId` for product `pid`; "" when the catalogue has no such product.
    std::string book(const std::string& userId, const std::string& pid)
    {
        // The lookup runs before the lock, and a missing product returns before the counter moves,
        // so refused bookings use up no numbers. The first two accepted bookings are "30001" and
        // "30002".
        if (!products(pid).isDictionary())
            return {};
        std::lock_guard lock(mutex);
        std::string oid = std::to_string(next++);
        orders[oid] = {userId, pid, false};
        return oid;
    }

    Value page(const std::string& oid) const
    {
        Order order;
        {
            std::lock_guard lock(mutex);
            // at() throws for an unknown id, but callers pass only ids just found or booked, and
            // no order is ever removed. Copying the order lets the product lookup below run
            // unlocked.
            order = orders.at(oid);
        }
        Value product = products(order.pid);
        return Value::dictionary({{"oid", oid}, {"prepay_id", prepayIdOf(oid)}, {"paid", order.paid ? "1" : "0"},
                                  {"notice", ""}, {"title", product["title"].asString()},
                                  {"price", product["lowest_price"].asString()}});
    }

    // The page of order `oid` for `userId`: nil (404) for an order of nobody or of someone else.
    Value orderPage(const std::string& userId, const std::string& oid) const
    {
        {
            std::lock_guard lock(mutex);
            auto found = orders.find(oid);
            // An empty userId is refused outright, so a guest never sees any order.
            if (userId.empty() || found == orders.end() || found->second.userId != userId)
                return Value();
        }
        return page(oid);
    }

    // The traveller's newest order, or that there is none.
    Value ordersPage(const std::string& userId) const
    {
        if (userId.empty())
            return noOrder("请先登录");
        std::string newest;
        {
            std::lock_guard lock(mutex);
            for (const auto& [oid, order] : orders) {
                // Compared as numbers because the map sorts ids as text: "100000" sorts before
                // "30001" yet is the newer order.
                if (order.userId == userId && (newest.empty() || std::stoll(oid) > std::stoll(newest)))
                    newest = oid;
            }
        }
        return newest.empty() ? noOrder("暂无订单") : page(newest);
    }
};

OrderBook::OrderBook(AppApiServer& server, TravelService::ProductLookup products)
    : state_(std::make_shared<State>(std::move(products)))
{
    server.fillPage(bookingPagePath, [state = state_](const Value& query) {
        Value product = state->products(query["pid"].asString());
        if (!product.isDictionary())
            return Value();
        return Value::dictionary({{"pid", product["id"].description()}, {"title", product["title"].asString()},
                                  {"price", product["lowest_price"].asString()}});
    });
    server.fillPage(orderPagePath, [state = state_](const Value& query) {
        std::string userId = userOf(query);
        if (query.contains("oid"))
            return state->orderPage(userId, query["oid"].asString());
        return state->ordersPage(userId);
    });
    server.takeForm(orderPagePath, [state = state_](const Value& query, const Value& form) {
        std::string userId = userOf(query);
        if (userId.empty())
            return noOrder("请先登录");
        std::string oid = state->book(userId, form["pid"].asString());
        // nil for a product the catalogue lacks, which the page serves as a 404.
        return oid.empty() ? Value() : state->page(oid);
    });
}

std::string OrderBook::book(const std::string& ticket, const std::string& pid)
{
    // Wraps the ticket as a query so the lookup in userOf is reused.
    std::string userId = userOf(Value::dictionary({{"app_ticket", ticket}}));
    return userId.empty() ? std::string() : state_->book(userId, pid);
}

std::string OrderBook::prepayIdOf(const std::string& oid)
{
    return kPrepayPrefix + oid;
}

bool OrderBook::notePaid(const std::string& prepayId)
{
    std::string prefix = kPrepayPrefix;
    if (!prepayId.starts_with(prefix))
        return false;
    std::lock_guard lock(state_->mutex);
    // With the prefix stripped, the prepay id of "30001" finds "30001" again; noting it paid twice
    // keeps it paid and returns true both times.
    auto found = state_->orders.find(prepayId.substr(prefix.size()));
    if (found == state_->orders.end())
        return false;
    found->second.paid = true;
    return true;
}

bool OrderBook::isPaid(const std::string& oid) const
{
    std::lock_guard lock(state_->mutex);
    auto found = state_->orders.find(oid);
    return found != state_->orders.end() && found->second.paid;
}
