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

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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

    // Work that the bridge hands to the main queue. A page that calls in a loop must not grow that
    // queue without bound: admitMainQueueWork() refuses (the call is dropped) while kMaximumQueued
    // pieces of work are posted and not yet run; each admitted piece ends with mainQueueWorkRan().
    static constexpr int kMaximumQueued = 64;
    bool admitMainQueueWork();
    void mainQueueWorkRan();

    // Share record
    std::shared_ptr<ShareInfoModel> shareInfo() const;
    void setShareInfo(std::shared_ptr<ShareInfoModel> shareInfo);

private:
    mutable std::mutex mutex_;
    std::string pageAddress_;
    Value backActions_ = Value::Dictionary{};
    std::shared_ptr<ShareInfoModel> shareInfo_;
    std::atomic<int> queued_{0};
};
