#pragma once

// The Alipay wallet as this app sees it: a payment started with an order text, and the wallet's
// return to the app through a URL whose host is "safepay", which carries the result of a payment (or
// of an authorisation) in its query:
//   <scheme>://safepay/?resultStatus=9000&result=<percent-encoded text>&memo=<text>
// The result dictionary holds every query item as text ({"resultStatus": "9000", "result":
// "...&out_trade_no=...", "memo": ...}). The callback gets it on the main queue; it is not called for
// a URL of another host, nor for one without a "resultStatus".
//
// This is a stand-in: it records every call; tests and `corvel` feed the return URLs in, and answer a
// started payment with finishPayment.
//
// Ownership: one process-wide instance. Safe to call from any thread.

#include "platform/foundation/Value.h"
#include "platform/sdk/CallRecorder.h"

#include <functional>
#include <mutex>
#include <string>

class AlipayClient {
public:
    using ResultCallback = std::function<void(const Value& result)>;

    static AlipayClient& shared();
    AlipayClient(const AlipayClient&) = delete;
    AlipayClient& operator=(const AlipayClient&) = delete;

    // Hands the signed order text to the wallet, which returns to the app through `scheme`; the
    // callback hears the result.
    void startPayment(const std::string& orderString, const std::string& scheme, ResultCallback callback);
    void handlePaymentReturn(const std::string& url, ResultCallback callback);
    void handleAuthReturn(const std::string& url, ResultCallback callback);

    // The result dictionary a return URL carries; nil when it carries none.
    static Value resultFromUrl(const std::string& url);

    // Tests and `corvel`
    // The wallet ends the payment started last: its callback gets `result` on the main queue, once.
    void finishPayment(Value result);
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    // No recorded calls and no started payment; callbacks already posted are dropped.
    void reset();

private:
    AlipayClient() = default;
    void answer(const std::string& url, ResultCallback callback);

    CallRecorder recorder_;
    std::mutex mutex_;
    ResultCallback paymentCallback_;
};
