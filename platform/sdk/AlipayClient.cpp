#include "platform/sdk/AlipayClient.h"

#include "platform/sdk/ReturnUrl.h"

AlipayClient& AlipayClient::shared()
{
    static AlipayClient client;
    return client;
}

void AlipayClient::handlePaymentReturn(const std::string& url, ResultCallback callback)
{
    recorder_.record("handlePaymentReturn", {url});
    std::lock_guard lock(mutex_);
    answer(url, paymentResult_, std::move(callback));
}

void AlipayClient::handleAuthReturn(const std::string& url, ResultCallback callback)
{
    recorder_.record("handleAuthReturn", {url});
    std::lock_guard lock(mutex_);
    answer(url, authResult_, std::move(callback));
}

void AlipayClient::answer(const std::string& text, const Value& result, ResultCallback callback)
{
    std::optional<ReturnUrl> url = ReturnUrl::parse(text);
    if (!url || url->host != "safepay" || result.isNil() || !callback)
        return;
    recorder_.postAnswer([result, callback = std::move(callback)] { callback(result); });
}

void AlipayClient::setPaymentResult(Value result)
{
    std::lock_guard lock(mutex_);
    paymentResult_ = std::move(result);
}

void AlipayClient::setAuthResult(Value result)
{
    std::lock_guard lock(mutex_);
    authResult_ = std::move(result);
}

void AlipayClient::reset()
{
    recorder_.clear();
    std::lock_guard lock(mutex_);
    paymentResult_ = Value();
    authResult_ = Value();
}
