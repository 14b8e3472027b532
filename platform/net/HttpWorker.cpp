#include "platform/net/HttpWorker.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <climits>

namespace {

// Connections open at once to one host, as a browser keeps them; further transfers wait their turn
// instead of flooding a small server's accept queue.
constexpr long connectionsPerHost = 6;

}  // namespace

HttpWorker& HttpWorker::shared()
{
    static HttpWorker worker;
    return worker;
}

HttpWorker::HttpWorker()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
    thread_ = std::thread([this] { run(); });
}

HttpWorker::~HttpWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    // Transfers still in flight at exit are kept, neither called back nor destroyed: their callbacks
    // may hold objects whose destructors would reach statics that are already gone.
    static auto* abandoned = new std::vector<std::shared_ptr<HttpTransfer>>;
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        abandoned->push_back(std::move(transfer));
    }
    active_.clear();
    abandoned->insert(abandoned->end(), starting_.begin(), starting_.end());
    starting_.clear();
    curl_multi_cleanup(multi_);
}

void HttpWorker::start(std::shared_ptr<HttpTransfer> transfer)
{
    {
        std::lock_guard lock(mutex_);
        starting_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

void HttpWorker::cancel(std::shared_ptr<HttpTransfer> transfer)
{
    {
        std::lock_guard lock(mutex_);
        cancelling_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

void HttpWorker::run()
{
    while (takeQueuedWork()) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        finishHops();
        curl_multi_poll(multi_, nullptr, 0, idleWaitMilliseconds_, nullptr);
    }
}

// The lists taken from the queues end with this function, before the worker waits: a transfer
// that fails at once, is cancelled or finishes within this turn (a reused connection answers that
// fast) must not stay alive, and counted in flight, until the wait runs out.
bool HttpWorker::takeQueuedWork()
{
    std::vector<std::shared_ptr<HttpTransfer>> starting;
    std::vector<std::shared_ptr<HttpTransfer>> cancelling;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        starting.swap(starting_);
        cancelling.swap(cancelling_);
    }
    for (const auto& transfer : cancelling)
        abort(transfer);
    for (const auto& transfer : starting) {
        if (!transfer->isCancelled())
            beginHop(transfer);
    }
    return true;
}

void HttpWorker::setIdleWait(std::chrono::milliseconds wait)
{
    idleWaitMilliseconds_ = int(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, INT_MAX));
    curl_multi_wakeup(multi_);
}

void HttpWorker::beginHop(const std::shared_ptr<HttpTransfer>& transfer)
{
    CURL* easy = transfer->beginHop();
    if (!easy) {
        deliver(transfer);
        return;
    }
    curl_multi_add_handle(multi_, easy);
    active_[easy] = transfer;
}

void HttpWorker::abort(const std::shared_ptr<HttpTransfer>& transfer)
{
    for (auto it = active_.begin(); it != active_.end(); ++it) {
        if (it->second == transfer) {
            curl_multi_remove_handle(multi_, it->first);
            active_.erase(it);
            return;
        }
    }
}

void HttpWorker::finishHops()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message dies with the handle's removal: read it first.
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, easy);
        auto node = active_.extract(easy);
        if (node.empty() || node.mapped()->isCancelled())
            continue;
        std::shared_ptr<HttpTransfer> transfer = std::move(node.mapped());
        if (transfer->finishHop(result))
            beginHop(transfer);
        else
            deliver(std::move(transfer));
    }
}

void HttpWorker::deliver(std::shared_ptr<HttpTransfer> transfer)
{
    MainQueue::post([transfer = std::move(transfer)] { transfer->deliver(); });
}
