#pragma once

// The Alipay wallet's results: the app starts no Alipay payment from its pages, but a wallet that
// returns to the app (a "safepay" return URL) hands over a result, and a paid one ("9000") with a
// known order posts "AlipayPaySuccessNotification".
//
// Class operations only. checkCallback runs on whichever thread the wallet client calls back on; it
// reads the store, so the client calls back on the main queue.

#include "platform/foundation/Value.h"

#include <string>

class AlipayHandle {
public:
    // The wallet's result {"resultStatus", "result"}: "9000" with an order number in the
    // "out_trade_no" item of "result" (or, failing that, the last payment's order) posts
    // "AlipayPaySuccessNotification" with an empty user info. Anything else posts nothing.
    static void checkCallback(const Value& result);
    // The leading decimal digits of an order number ("123_x" -> "123"); "" when it starts otherwise.
    static std::string getOidFromOutTradeNo(const std::string& outTradeNo);
    // Starts a wallet payment of a signed order text; its result goes to checkCallback.
    static void callAliPay(const std::string& orderString);
    // Remembers `oid` as the last payment's order and tells the service; a failed request posts
    // "ALipayPayFaulureNotification".
    static void callAliPayByOid(const std::string& oid);

    AlipayHandle() = delete;
};
