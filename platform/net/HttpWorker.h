#pragma once

// HttpWorker is the one thread on which every HTTP transfer of the process runs: a libcurl multi
// handle drives all transfers at once, follows their redirects hop by hop and posts each finished
// transfer to the main queue, where it calls back.
//
// Ownership: a process-wide object made on first use. It holds the transfers in flight; at process
// exit it stops and joins its thread and sets those transfers aside without calling them back.
//
// Threads: start(), cancel() and setIdleWait() may be called from any thread; the rest runs on the
// worker thread.

#include "platform/net/HttpTransfer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class HttpWorker {
public:
    static HttpWorker& shared();

    void start(std::shared_ptr<HttpTransfer> transfer);
    // Stops the transfer if it is in flight; the caller has already cancelled it.
    void cancel(std::shared_ptr<HttpTransfer> transfer);

    // How long the worker waits without socket activity (nor a timer of libcurl's) before it looks
    // at its queues again. start() and cancel() wake it at once, so the wait only bounds a missed
    // wake-up: an idle app does not wake the thread for it.
    void setIdleWait(std::chrono::milliseconds wait);
    static constexpr std::chrono::milliseconds defaultIdleWait = std::chrono::hours(1);

    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

private:
    HttpWorker();
    void run();
    bool takeQueuedWork();
    void beginHop(const std::shared_ptr<HttpTransfer>& transfer);
    void abort(const std::shared_ptr<HttpTransfer>& transfer);
    void finishHops();
    static void deliver(std::shared_ptr<HttpTransfer> transfer);

    CURLM* multi_ = nullptr;
    std::atomic<int> idleWaitMilliseconds_ = int(defaultIdleWait.count());

    std::mutex mutex_;
    std::vector<std::shared_ptr<HttpTransfer>> starting_;
    std::vector<std::shared_ptr<HttpTransfer>> cancelling_;
    bool stopping_ = false;

    // Worker thread only: the hops in flight.
    std::map<CURL*, std::shared_ptr<HttpTransfer>> active_;

    std::thread thread_;
};
