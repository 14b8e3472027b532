/*
 * Models WeChat for the app. It records each call and keeps the registered identifier, the
 * installed flag and the last share and pay requests under one mutex. handleReturnUrl parses a
 * URL, requires its scheme to equal the registered identifier ignoring case, asks responseFor for
 * a response by host, and hands that response to the handler synchronously. payReturnUrl builds
 * the pay return URL from the kept pay request and the identifier.
 */
#include "platform/sdk/WeChatClient.h"
#include "platform/foundation/AsciiText.h"

#include "platform/foundation/Url.h"
#include "platform/sdk/ReturnUrl.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// The response a return URL carries; null when it is not one. Hosts come lower-cased.
std::unique_ptr<WeChatResponse> responseFor(const ReturnUrl& url)
{
    // ret is checked first, so a known host without a numeric ret is still rejected.
    std::optional<int> resultCode = url.integerParameter("ret");
    if (!resultCode)
        return nullptr;
    std::unique_ptr<WeChatResponse> response;
    if (url.host == "pay") {
        auto pay = std::make_unique<WeChatPayResponse>();
        pay->returnKey = url.parameter("returnKey");
        response = std::move(pay);
    } else if (url.host == "platformid=wechat") {
        response = std::make_unique<WeChatShareResponse>();
    } else if (url.host == "oauth") {
        auto login = std::make_unique<WeChatLoginResponse>();
        login->code = url.parameter("code");
        login->state = url.parameter("state");
        response = std::move(login);
    } else {
        return nullptr;
    }
    response->resultCode = *resultCode;
    return response;
}

}  // namespace

WeChatClient& WeChatClient::shared()
{
    static WeChatClient client;
    return client;
}

void WeChatClient::registerAppId(const std::string& appId)
{
    recorder_.record("registerAppId", {appId});
    std::lock_guard lock(mutex_);
    appId_ = appId;
}

std::string WeChatClient::appId() const
{
    std::lock_guard lock(mutex_);
    return appId_;
}

bool WeChatClient::isInstalled() const
{
    std::lock_guard lock(mutex_);
    return installed_;
}

void WeChatClient::setInstalled(bool installed)
{
    std::lock_guard lock(mutex_);
    installed_ = installed;
}

bool WeChatClient::handleReturnUrl(const std::string& text, WeChatHandler* handler)
{
    recorder_.record("handleReturnUrl", {text});
    std::optional<ReturnUrl> url = ReturnUrl::parse(text);
    // appId() takes the lock itself, and no lock is held here. The handler therefore also runs
    // unlocked and may call back into the client.
    std::string registered = appId();
    // While no identifier is registered, every URL is rejected.
    if (!url || registered.empty() || !equalsIgnoringAsciiCase(url->scheme, registered))
        return false;
    std::unique_ptr<WeChatResponse> response = responseFor(*url);
    if (!response)
        return false;
    if (handler)
        handler->onResponse(*response);
    return true;
}

bool WeChatClient::sendRequest(const WeChatRequest& request)
{
    recorder_.record("sendRequest", {request.description()});
    std::lock_guard lock(mutex_);
    // The request is copied into a new shared object, so the caller may change or destroy its own
    // afterwards; any other request type is recorded but not kept.
    if (auto share = dynamic_cast<const WeChatShareRequest*>(&request))
        lastShare_ = std::make_shared<WeChatShareRequest>(*share);
    else if (auto pay = dynamic_cast<const WeChatPayRequest*>(&request))
        lastPay_ = std::make_shared<WeChatPayRequest>(*pay);
    // The request is recorded and kept even when the answer is false.
    return installed_ && !appId_.empty();
}

bool WeChatClient::sendLoginRequest(const WeChatLoginRequest& request, UIViewController*, WeChatHandler*)
{
    recorder_.record("sendLoginRequest", {request.description()});
    std::lock_guard lock(mutex_);
    return installed_ && !appId_.empty();
}

std::shared_ptr<const WeChatShareRequest> WeChatClient::lastShareRequest() const
{
    std::lock_guard lock(mutex_);
    return lastShare_;
}

std::shared_ptr<const WeChatPayRequest> WeChatClient::lastPayRequest() const
{
    std::lock_guard lock(mutex_);
    return lastPay_;
}

std::string WeChatClient::payReturnUrl(int resultCode) const
{
    std::lock_guard lock(mutex_);
    if (!lastPay_)
        return {};
    // The prepay id is percent-encoded so that an '&' or '=' in it cannot split the query;
    // ReturnUrl decodes it back as returnKey.
    return appId_ + "://pay/?returnKey=" + Url::percentEncode(lastPay_->prepay) +
           "&ret=" + std::to_string(resultCode);
}

void WeChatClient::reset()
{
    recorder_.clear();
    std::lock_guard lock(mutex_);
    appId_.clear();
    // reset puts installed back to true, its default.
    installed_ = true;
    lastShare_.reset();
    lastPay_.reset();
}
