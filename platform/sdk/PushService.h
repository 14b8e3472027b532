#pragma once

// The phone's push service: it hands this device a token when the app registers for remote
// notifications, and it delivers the pushes that the travel service sends.
//
// The UI toolkit connects it to the application: UIApplication installs the handlers once (they
// call the application delegate's token, registration-failure and remote-notification operations)
// and implements its registerForRemoteNotifications by calling registerForRemoteNotifications()
// here. Every answer reaches the handlers on the main queue, as on the phone; handlers installed
// when the answer runs are the ones called, and an answer with no handler installed is dropped.
//
// What the service answers is decided by tests and by the `corvel` program: by default every
// registration gets defaultToken(), a fixed 32-byte token, as a phone keeps one token; after
// setRegistrationError() every registration fails until setRegistrationToken() is called.
//
// Ownership: one process-wide instance. Safe to call from any thread.

#include "platform/foundation/Value.h"
#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/PushRegistrationError.h"

#include <functional>
#include <mutex>
#include <optional>

class PushService {
public:
    struct Handlers {
        std::function<void(const Data& token)> onToken;
        std::function<void(const PushRegistrationError& error)> onError;
        std::function<void(const Value& payload)> onRemoteNotification;
    };

    static PushService& shared();
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    // The application's side
    void setHandlers(Handlers handlers);
    // Asks for this device's token; the token or the error comes later on the main queue.
    void registerForRemoteNotifications();

    // The service's side, chosen by tests and `corvel`
    void setRegistrationToken(Data token);
    void setRegistrationError(PushRegistrationError error);
    // Delivers a push payload (a dictionary with "aps", "url", ...) on the main queue.
    void deliverRemoteNotification(Value payload);
    static Data defaultToken();

    // Tests
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    // Back to the default answer, no handlers, no recorded calls; answers already posted are dropped.
    void reset();

private:
    PushService() = default;
    Handlers handlers() const;

    CallRecorder recorder_;
    mutable std::mutex mutex_;
    Handlers handlers_;
    Data token_ = defaultToken();
    std::optional<PushRegistrationError> error_;
};
