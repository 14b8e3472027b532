/*
 * Holds the handlers, the token and the optional error under a mutex, and answers registrations
 * and pushes by posting tasks through the recorder. Each task fetches the handlers when it runs,
 * not when it was posted, so handlers set in between are the ones called. reset() clears the
 * recorder, which drops pending answers.
 */
#include "platform/sdk/PushService.h"

PushService& PushService::shared()
{
    static PushService service;
    return service;
}

Data PushService::defaultToken()
{
    Data token;
    // The bytes run from 0xa0 to 0xbf, one per step.
    for (uint8_t i = 0; i < 32; ++i)
        token.bytes.push_back(uint8_t(0xa0 + i));
    return token;
}

void PushService::setHandlers(Handlers handlers)
{
    std::lock_guard lock(mutex_);
    handlers_ = std::move(handlers);
}

void PushService::registerForRemoteNotifications()
{
    recorder_.record("registerForRemoteNotifications");
    std::lock_guard lock(mutex_);
    if (error_) {
        // The error, like the token below, is copied when the answer is posted, so a later
        // setRegistrationToken does not change an answer already on its way.
        recorder_.postAnswer([this, error = *error_] {
            if (auto onError = handlers().onError)
                onError(error);
        });
        return;
    }
    recorder_.postAnswer([this, token = token_] {
        if (auto onToken = handlers().onToken)
            onToken(token);
    });
}

void PushService::setRegistrationToken(Data token)
{
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
    // A new token also clears any error, so registrations succeed again.
    error_.reset();
}

void PushService::setRegistrationError(PushRegistrationError error)
{
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

void PushService::deliverRemoteNotification(Value payload)
{
    recorder_.postAnswer([this, payload = std::move(payload)] {
        if (auto onRemoteNotification = handlers().onRemoteNotification)
            onRemoteNotification(payload);
    });
}

void PushService::reset()
{
    recorder_.clear();
    std::lock_guard lock(mutex_);
    handlers_ = {};
    token_ = defaultToken();
    error_.reset();
}

// A copy, so that a handler may install other handlers or register again while it runs.
PushService::Handlers PushService::handlers() const
{
    std::lock_guard lock(mutex_);
    return handlers_;
}
