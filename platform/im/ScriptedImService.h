#pragma once

// ScriptedImService is the messaging service in-process: it stands behind ImClient::shared() in
// tests and in `corvel`. It records every call of the app in order, answers log-ins and log-outs
// as a test scripts them, and delivers the messages that a test or a person sends to this device.
//
// Unscripted it answers as the real service does: a log-in without account or password fails with
// ImError::InvalidCredentials, a log-in while an account is logged in fails with
// ImError::AlreadyLoggedIn (1009), any other log-in succeeds; a log-out succeeds. Queued outcomes
// replace that for the next calls, one each, in order. A message sent while nobody is logged in
// waits on the service, as on the real one, and arrives right after the next successful log-in.
//
// Ownership: one process-wide instance; listeners are held weakly. Callable from any thread; every
// completion and delivery runs on the main queue.

#include "platform/im/ImClient.h"
#include "platform/sdk/CallRecorder.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class ScriptedImService final : public ImClient, public ImChatService {
public:
    struct LoginOutcome {
        enum class Kind { Success, Failure, EmptyAnswer };
        Kind kind = Kind::Success;
        ImError error;  // for Failure

        static LoginOutcome success() { return {}; }
        static LoginOutcome failure(int code, std::string description = {})
        {
            return {Kind::Failure, {code, std::move(description)}};
        }
        // Neither login information nor an error: a broken answer that callers must survive.
        static LoginOutcome emptyAnswer() { return {Kind::EmptyAnswer, {}}; }
    };

    static ScriptedImService& shared();
    ScriptedImService(const ScriptedImService&) = delete;
    ScriptedImService& operator=(const ScriptedImService&) = delete;

    // ImClient
    void registerAppKey(const std::string& appKey, const std::string& apnsCertName) override;
    void forwardLaunch(const Value& launchOptions) override;
    void forwardPushToken(const Data& token) override;
    void forwardPushTokenError(const PushRegistrationError& error) override;
    void forwardEnterBackground() override;
    void forwardEnterForeground() override;
    void forwardTerminate() override;
    ImChatService& chatService() override { return *this; }

    // ImChatService
    void addListener(const std::weak_ptr<ImChatListener>& listener) override;
    void removeListener(const ImChatListener* listener) override;
    void loginAsync(const std::string& account, const std::string& password, ImLoginCompletion completion) override;
    void logoutAsync(bool unbindPushToken, ImCompletion completion) override;
    bool isLoggedIn() const override;
    Value currentLogin() const override;
    void reloadLocalData() override;

    // Scripting, for tests and `corvel`
    void queueLoginOutcome(LoginOutcome outcome);
    // The next log-out fails with `error`; without one queued it succeeds.
    void queueLogoutError(ImError error);
    // Another account sends `message` to this device. Empty fields are filled as the service would:
    // the id, the receiver (the logged-in account), the conversation (the sender) and the time (now).
    void receiveMessage(std::shared_ptr<ImMessage> message);
    // The push token the service would send this device's pushes to; empty when none is bound.
    Data boundPushToken() const;

    // Tests
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    std::vector<std::string> callNames() const { return recorder_.names(); }
    // Logged out, no listeners, nothing queued or waiting, no recorded calls; answers and
    // deliveries already posted are dropped.
    void reset();

private:
    struct ListenerEntry {
        const ImChatListener* key;
        std::weak_ptr<ImChatListener> listener;
    };

    ScriptedImService() = default;
    LoginOutcome nextLoginOutcome(const std::string& account, const std::string& password);  // mutex_ held
    Value currentLoginLocked() const;  // mutex_ held
    void postDelivery(std::shared_ptr<ImMessage> message);
    void deliver(const std::shared_ptr<ImMessage>& message);
    std::shared_ptr<ImChatListener> registeredListener(const ImChatListener* key) const;

    CallRecorder recorder_;
    mutable std::mutex mutex_;
    std::vector<ListenerEntry> listeners_;
    std::deque<LoginOutcome> loginOutcomes_;
    std::deque<ImError> logoutErrors_;
    std::vector<std::shared_ptr<ImMessage>> waitingMessages_;
    std::optional<std::string> account_;  // the logged-in account
    Data pushToken_;
    uint64_t nextMessageNumber_ = 1;
};
