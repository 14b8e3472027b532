#pragma once

// The part of a page screen that pages write from their script thread while the main thread reads
// it: the back rules (one entry per page address), the address of the page that has the script
// object, and the last share record. Every access takes the state's lock, so a rule a page sets is
// in force for the very next back tap.
//
// A back rule is a dictionary: "type" ("1" closes the screen, "2" replaces it; other
// numbers act as no rule; a text, or a number as a page passed it), and the texts "currentUrl",
// "targetUrl" and "alertMsg" (a confirmation asked first).
//
// Owned by its page screen; any thread.

#include "platform/foundation/Value.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ShareInfoModel;

class PageScriptState {
public:
    PageScriptState() = default;
    PageScriptState(const PageScriptState&) = delete;
    PageScriptState& operator=(const PageScriptState&) = delete;

    // The page whose scripts may call: set on the main thread when a page gets the script object.
    // Only that page's context can call, so its address is where its rules belong.
    void setPageAddress(std::string address);

    // Back rules
    // Fills the rule filed under the page address (made when there is none): "type" becomes the
    // decimal text of the low 32 bits of `type` as a signed number, the other three keys the texts
    // given.
    void setBackAction(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                       const std::string& alertMsg);
    // The same with "type" kept as the page passed it (a number or a text).
    void setBackAction(const Value& type, const std::string& currentUrl, const std::string& targetUrl,
                       const std::string& alertMsg);
    // A copy of the rule filed under `address`; nil when there is none.
    Value backActionForUrl(const std::string& address) const;
    // A copy of every rule, keyed by address.
    Value backActionDictionary() const;

    // Work that the bridge hands to the main thread, waiting here in the order of the calls until
    // the main thread takes it. A page that calls in a loop must neither grow this without bound
    // nor lose what changes state:
    // - work with a `setting` key (a title, the bar's button, the page type: only the newest value
    //   counts) takes the place of the waiting work of the same key, at the end of the line;
    // - work without one (the user handed over, the log-out, a payment) always waits its turn; while
    //   kMaximumEssential such pieces wait, the calling script thread waits for the main thread,
    //   at most kLongestWait per call, or until the screen is gone.
    // Returns true when no task to take the line is posted yet: the caller then posts one.
    static constexpr size_t kMaximumEssential = 64;
    static constexpr std::chrono::seconds kLongestWait{1};
    using Work = std::function<void()>;
    bool enqueue(const std::string& setting, Work work);
    // Main thread: everything waiting, in order; the line is empty afterwards.
    std::vector<Work> takeWaitingWork();
    // The screen is going: no script waits for room any more.
    void close();

    // Share record
    std::shared_ptr<ShareInfoModel> shareInfo() const;
    void setShareInfo(std::shared_ptr<ShareInfoModel> shareInfo);

private:
    struct Waiting {
        std::string setting;
        Work work;
    };

    mutable std::mutex mutex_;
    std::string pageAddress_;
    Value backActions_ = Value::Dictionary{};
    std::shared_ptr<ShareInfoModel> shareInfo_;

    std::mutex workMutex_;
    std::condition_variable room_;
    std::deque<Waiting> waiting_;
    size_t essentialWaiting_ = 0;
    bool takerPosted_ = false;
    bool closed_ = false;
};
