#include "service/OrderBook.h"

#include <mutex>
#include <set>

namespace {

constexpr const char* kPrepayPrefix = "wx20141027200939";
// Order ids are the service's own short numbers; anything else names no order.
constexpr size_t kMostOrderDigits = 12;

bool isOrderId(const std::string& text)
{
    return !text.empty() && text.size() <= kMostOrderDigits && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

struct OrderBook::State {
    mutable std::mutex mutex;
    std::set<std::string> paid;
};

OrderBook::OrderBook(AppApiServer& server) : state_(std::make_shared<State>())
{
    server.fillPage(orderPagePath, [state = state_](const Value& query) {
        std::string oid = query.contains("oid") ? query["oid"].asString() : defaultOrder;
        if (!isOrderId(oid))
            return Value();
        std::lock_guard lock(state->mutex);
        bool paid = state->paid.count(oid) > 0;
        return Value::dictionary({{"oid", oid}, {"prepay_id", prepayIdOf(oid)}, {"paid", paid ? "1" : "0"}});
    });
}

std::string OrderBook::prepayIdOf(const std::string& oid)
{
    return kPrepayPrefix + oid;
}

bool OrderBook::notePaid(const std::string& prepayId)
{
    std::string prefix = kPrepayPrefix;
    if (!prepayId.starts_with(prefix) || !isOrderId(prepayId.substr(prefix.size())))
        return false;
    std::lock_guard lock(state_->mutex);
    state_->paid.insert(prepayId.substr(prefix.size()));
    return true;
}

bool OrderBook::isPaid(const std::string& oid) const
{
    std::lock_guard lock(state_->mutex);
    return state_->paid.count(oid) > 0;
}
