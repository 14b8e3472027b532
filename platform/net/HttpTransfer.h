#pragma once

// HttpTransfer is one request of an HttpClient, from its first hop to the last redirect it follows,
// and the hand-over of its outcome to the caller's completion.
//
// Ownership: shared by the HTTP worker while a hop is in flight, by the main-queue task that
// delivers the outcome, and weakly by the client that started it (to cancel it). It owns its curl
// handle and holds the caller's completion until delivery or cancellation, so the callbacks of a
// released client still run.
//
// Threads: beginHop() and finishHop() run on the worker thread only; deliver() on the main thread;
// cancel() on any thread.

#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

class HttpTransfer {
public:
    HttpTransfer(HttpClient::Request request, double timeoutSeconds, HttpClient::Completion completion);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Transfers alive in the process: in flight, or finished with their callback not yet run.
    static size_t liveCount();

    // Worker thread. The handle set up for the next hop, or null when the request cannot go out
    // (the error is then the outcome).
    CURL* beginHop();
    // Takes in the end of the hop; true when a redirect is to be followed with another hop.
    bool finishHop(CURLcode result);

    // Drops the completion; a transfer in flight is then only finished quietly.
    void cancel();
    bool isCancelled() const { return cancelled_; }

    // Main thread: calls the completion with the response or the error, unless cancelled.
    void deliver();

private:
    static size_t receiveHeader(char* data, size_t size, size_t count, void* transfer);
    static size_t receiveBody(char* data, size_t size, size_t count, void* transfer);
    CURL* fail(long code, std::string text);
    void applyMethod();
    void applyHeaders();
    void storeCookies() const;
    bool prepareRedirect();

    // The current hop.
    HttpClient::Request request_;
    std::optional<Url> url_;
    HttpClient::Response response_;
    std::chrono::steady_clock::time_point deadline_;
    int redirects_ = 0;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};

    size_t maximumBody_;
    bool bodyTooLarge_ = false;

    // The outcome, read by deliver() after the worker has posted it.
    std::optional<HttpError> error_;

    std::mutex completionMutex_;
    HttpClient::Completion completion_;
    std::atomic<bool> cancelled_ = false;
};
