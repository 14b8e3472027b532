/*
 * Records each wallet call, keeps the callback of the payment started last, and turns return URLs
 * into result dictionaries. startPayment stores its callback under the mutex, replacing any
 * earlier one. finishPayment takes it out and posts it once through the recorder, so reset() drops
 * it if it has not run yet. Both return handlers go through answer, which posts the callback only
 * for a non-nil result from resultFromUrl.
 */
#include "platform/sdk/AlipayClient.h"

#include "platform/sdk/ReturnUrl.h"

AlipayClient& AlipayClient::shared()
{
    static AlipayClient client;
    return client;
}

void AlipayClient::startPayment(const std::string& orderString, const std::string& scheme, ResultCallback callback)
{
    recorder_.record("startPayment", {orderString, scheme});
    std::lock_guard lock(mutex_);
    paymentCallback_ = std::move(callback);
}

void AlipayClient::finishPayment(Value result)
{
    ResultCallback callback;
    {
        std::lock_guard lock(mutex_);
        // The callback is taken out under the lock and called outside it, so a second
        // finishPayment finds no callback and does nothing.
        callback = std::move(paymentCallback_);
        paymentCallback_ = nullptr;
    }
    if (callback)
        recorder_.postAnswer([result = std::move(result), callback = std::move(callback)] { callback(result); });
}

void AlipayClient::handlePaymentReturn(const std::string& url, ResultCallback callback)
{
    recorder_.record("handlePaymentReturn", {url});
    answer(url, std::move(callback));
}

void AlipayClient::handleAuthReturn(const std::string& url, ResultCallback callback)
{
    recorder_.record("handleAuthReturn", {url});
    answer(url, std::move(callback));
}

Value AlipayClient::resultFromUrl(const std::string& text)
{
    std::optional<ReturnUrl> url = ReturnUrl::parse(text);
    if (!url || url->host != "safepay" || !url->query.contains("resultStatus"))
        return Value();
    Value result = Value::Dictionary{};
    for (const auto& [name, value] : url->query)
        result.set(name, value);
    return result;
}

void AlipayClient::answer(const std::string& url, ResultCallback callback)
{
    Value result = resultFromUrl(url);
    if (result.isNil() || !callback)
        return;
    recorder_.postAnswer([result = std::move(result), callback = std::move(callback)] { callback(result); });
}

void AlipayClient::reset()
{
    recorder_.clear();
    std::lock_guard lock(mutex_);
    paymentCallback_ = nullptr;
}
