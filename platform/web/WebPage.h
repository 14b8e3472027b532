#pragma once

// WebPage is one committed page of a web view: its address and its document. The document is read
// by the main thread (what a person sees, typing into inputs) and read and written by the page's
// scripts on the script thread, so every access goes through read() or write() under the page's
// lock. The address never changes. Shared by the web view and its script runtime.

#include "platform/web/WebDocument.h"

#include <mutex>
#include <string>
#include <utility>

class WebPage {
public:
    WebPage(std::string url, WebDocument document) : url_(std::move(url)), document_(std::move(document)) {}
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    const std::string& url() const { return url_; }

    template <typename Function> auto read(Function function) const
    {
        std::lock_guard lock(mutex_);
        return function(std::as_const(document_));
    }
    template <typename Function> auto write(Function function)
    {
        std::lock_guard lock(mutex_);
        return function(document_);
    }

private:
    const std::string url_;
    mutable std::mutex mutex_;
    WebDocument document_;
};
