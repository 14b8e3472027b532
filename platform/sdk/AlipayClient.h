#pragma once

// The Alipay wallet as this app sees it: the wallet returns to the app through a URL whose host is
// "safepay", and the client reads the result of the payment (or of an authorisation) from it.
//
// This is a stand-in: it records every call, and tests and `corvel` set the result dictionaries
// that the wallet would hand back ({"resultStatus": "9000", "result": "...&out_trade_no=...", ...}).
// For a "safepay" URL the callback gets the result that is set, on the main queue; it is not called
// for other URLs, nor while no result is set (nil).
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

    void handlePaymentReturn(const std::string& url, ResultCallback callback);
    void handleAuthReturn(const std::string& url, ResultCallback callback);

    // Tests and `corvel`: the results stay until set again.
    void setPaymentResult(Value result);
    void setAuthResult(Value result);
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    // No results, no recorded calls; callbacks already posted are dropped.
    void reset();

private:
    AlipayClient() = default;
    void answer(const std::string& url, const Value& result, ResultCallback callback);  // mutex_ held

    CallRecorder recorder_;
    mutable std::mutex mutex_;
    Value paymentResult_;
    Value authResult_;
};
