/*
 * Implements the in-process messaging service behind ImClient::shared(). Each app call is recorded
 * first, then handled against state guarded by one mutex; every completion and message delivery is
 * posted through the recorder rather than run inside the call. Log-in and log-out first use
 * scripted outcomes in the order they were queued, then fall back to built-in rules. Messages sent
 * while no account is logged in are held and handed out after the next successful log-in.
 * Listeners are kept as weak pointers keyed by address and looked up again at delivery time.
 */
#include "platform/im/ScriptedImService.h"

#include "platform/foundation/Clock.h"

#include <algorithm>
#include <cmath>

// Every caller of ImClient::shared() gets the scripted singleton, so the app and its tests act on
// one shared state.
ImClient& ImClient::shared()
{
    return ScriptedImService::shared();
}

ScriptedImService& ScriptedImService::shared()
{
    // A function-local static: built once on first use, with initialization that is thread-safe
    // since C++11, and alive until the process exits.
    static ScriptedImService service;
    return service;
}

// Set-up and life cycle

void ScriptedImService::registerAppKey(const std::string& appKey, const std::string& apnsCertName)
{
    recorder_.record("registerAppKey", {appKey, apnsCertName});
}

void ScriptedImService::forwardLaunch(const Value& launchOptions)
{
    recorder_.record("forwardLaunch", {launchOptions});
}

void ScriptedImService::forwardPushToken(const Data& token)
{
    recorder_.record("forwardPushToken", {token});
    // The recorder is used outside mutex_; only the token itself is guarded.
    std::lock_guard lock(mutex_);
    pushToken_ = token;
}

void ScriptedImService::forwardPushTokenError(const PushRegistrationError& error)
{
    recorder_.record("forwardPushTokenError", {error.code, error.description});
    std::lock_guard lock(mutex_);
    // A registration error unbinds any earlier token, so boundPushToken() then reports empty.
    pushToken_ = {};
}

void ScriptedImService::forwardEnterBackground()
{
    recorder_.record("forwardEnterBackground");
}

void ScriptedImService::forwardEnterForeground()
{
    recorder_.record("forwardEnterForeground");
}

void ScriptedImService::forwardTerminate()
{
    recorder_.record("forwardTerminate");
}

// Listeners

void ScriptedImService::addListener(const std::weak_ptr<ImChatListener>& listener)
{
    recorder_.record("addListener");
    // A listener that is already gone is recorded but never stored.
    std::shared_ptr<ImChatListener> strong = listener.lock();
    if (!strong)
        return;
    std::lock_guard lock(mutex_);
    // Dead entries are pruned on each add, before the duplicate check, so a new listener allocated
    // at a dead one's address is not mistaken for a known one.
    std::erase_if(listeners_, [](const ListenerEntry& entry) { return entry.listener.expired(); });
    // Identity is the raw address: adding the same listener twice keeps one entry, which
    // removeListener can drop by pointer alone.
    bool known = std::any_of(listeners_.begin(), listeners_.end(),
                             [&](const ListenerEntry& entry) { return entry.key == strong.get(); });
    if (!known)
        listeners_.push_back({strong.get(), listener});
}

void ScriptedImService::removeListener(const ImChatListener* listener)
{
    recorder_.record("removeListener");
    std::lock_guard lock(mutex_);
    // Matches by address only, so removal works even from a destructor, when the object can no
    // longer be locked.
    std::erase_if(listeners_, [&](const ListenerEntry& entry) { return entry.key == listener; });
}

std::shared_ptr<ImChatListener> ScriptedImService::registeredListener(const ImChatListener* key) const
{
    std::lock_guard lock(mutex_);
    for (const ListenerEntry& entry : listeners_) {
        // Null both when the key is not registered and when its listener has expired.
        if (entry.key == key)
            return entry.listener.lock();
    }
    return nullptr;
}

// Log-in

void ScriptedImService::loginAsync(const std::string& account, const std::string& password,
                                   ImLoginCompletion completion)
{
    recorder_.record("loginAsync", {account, password});
    std::lock_guard lock(mutex_);
    // The outcome is chosen under the same lock that sets account_, so two concurrent log-ins
    // cannot both see no account and both succeed.
    LoginOutcome outcome = nextLoginOutcome(account, password);
    Value loginInfo;
    std::vector<std::shared_ptr<ImMessage>> arrived;
    if (outcome.kind == LoginOutcome::Kind::Success) {
        account_ = account;
        loginInfo = currentLoginLocked();
        // Only a success takes the waiting messages; a failure or an empty answer leaves them
        // queued for a later log-in.
        arrived.swap(waitingMessages_);
    }
    if (completion) {
        // Posted ahead of the deliveries of the waiting messages below.
        recorder_.postAnswer([outcome, loginInfo, completion = std::move(completion)] {
            // An EmptyAnswer passes an empty loginInfo and a null error: after
            // queueLoginOutcome(emptyAnswer()) the completion gets (Value(), nullptr).
            bool failed = outcome.kind == LoginOutcome::Kind::Failure;
            completion(loginInfo, failed ? &outcome.error : nullptr);
        });
    }
    for (auto& message : arrived) {
        // A message queued while logged out had no account to address, so it gets the account that
        // just logged in.
        if (message->receiver().empty())
            message->setReceiver(account);
        postDelivery(std::move(message));
    }
}

ScriptedImService::LoginOutcome ScriptedImService::nextLoginOutcome(const std::string& account,
                                                                    const std::string& password)
{
    // Scripted outcomes take precedence over every rule below, even an empty account or an
    // existing session; each is used once.
    if (!loginOutcomes_.empty()) {
        LoginOutcome outcome = loginOutcomes_.front();
        loginOutcomes_.pop_front();
        return outcome;
    }
    if (account.empty() || password.empty())
        return LoginOutcome::failure(ImError::InvalidCredentials, "account or password missing");
    // Checked after the credentials, so an empty password while logged in reports
    // InvalidCredentials, not AlreadyLoggedIn.
    if (account_)
        return LoginOutcome::failure(ImError::AlreadyLoggedIn, "already logged in");
    return LoginOutcome::success();
}

void ScriptedImService::logoutAsync(bool unbindPushToken, ImCompletion completion)
{
    recorder_.record("logoutAsync", {unbindPushToken});
    std::lock_guard lock(mutex_);
    std::optional<ImError> error;
    // A queued error makes this log-out fail and leaves the account and the push token untouched.
    if (!logoutErrors_.empty()) {
        error = logoutErrors_.front();
        logoutErrors_.pop_front();
    }
    if (!error) {
        account_.reset();
        // Without unbinding, the token stays bound across the log-out, as boundPushToken() then
        // shows.
        if (unbindPushToken)
            pushToken_ = {};
    }
    if (completion) {
        recorder_.postAnswer([error, completion = std::move(completion)] {
            // The error is copied into the posted lambda, so the pointer passed to the completion
            // stays valid while it runs.
            completion(error ? &*error : nullptr);
        });
    }
}

bool ScriptedImService::isLoggedIn() const
{
    std::lock_guard lock(mutex_);
    return account_.has_value();
}

Value ScriptedImService::currentLogin() const
{
    std::lock_guard lock(mutex_);
    return currentLoginLocked();
}

Value ScriptedImService::currentLoginLocked() const
{
    // Logged out gives an empty Value; logged in gives a dictionary with the single key username.
    if (!account_)
        return Value();
    return Value::dictionary({{"username", *account_}});
}

// Conversations

void ScriptedImService::reloadLocalData()
{
    // There is no local message store behind the scripted service yet: the call is only recorded.
    recorder_.record("reloadLocalData");
}

// Scripting

void ScriptedImService::queueLoginOutcome(LoginOutcome outcome)
{
    std::lock_guard lock(mutex_);
    loginOutcomes_.push_back(std::move(outcome));
}

void ScriptedImService::queueLogoutError(ImError error)
{
    std::lock_guard lock(mutex_);
    logoutErrors_.push_back(std::move(error));
}

void ScriptedImService::receiveMessage(std::shared_ptr<ImMessage> message)
{
    if (!message)
        return;
    std::lock_guard lock(mutex_);
    // Ids count up per process from 1 (scripted-1, scripted-2, and so on); reset() does not
    // restart the count.
    if (message->id().empty())
        message->setId("scripted-" + std::to_string(nextMessageNumber_++));
    // An empty conversation is set to the sender, as for a one-to-one chat.
    if (message->conversationId().empty())
        message->setConversationId(message->sender());
    // Clock::now() is scaled by 1000 and rounded to the nearest millisecond, e.g. 1.2345 becomes
    // 1235.
    if (message->timestampMs() == 0)
        message->setTimestampMs(int64_t(std::llround(Clock::now() * 1000)));
    // Fields are filled before queueing, so a waiting message keeps the id and time it got when
    // received, not when the log-in comes.
    if (!account_) {
        waitingMessages_.push_back(std::move(message));
        return;
    }
    if (message->receiver().empty())
        message->setReceiver(*account_);
    postDelivery(std::move(message));
}

void ScriptedImService::postDelivery(std::shared_ptr<ImMessage> message)
{
    // The task captures this; the singleton lives for the whole process, and reset() drops
    // deliveries already posted.
    recorder_.postAnswer([this, message = std::move(message)] { deliver(message); });
}

// Runs on the main thread. Listeners are looked up one by one, so that one removed (or destroyed) by
// an earlier listener's callback is not called.
void ScriptedImService::deliver(const std::shared_ptr<ImMessage>& message)
{
    // Keys are copied under the lock and the lock is released before any callback, so a listener
    // may add or remove listeners without deadlocking on mutex_.
    std::vector<const ImChatListener*> keys;
    {
        std::lock_guard lock(mutex_);
        for (const ListenerEntry& entry : listeners_)
            keys.push_back(entry.key);
    }
    for (const ImChatListener* key : keys) {
        // A listener added during delivery is not among the copied keys, so it misses this
        // message.
        if (std::shared_ptr<ImChatListener> listener = registeredListener(key))
            listener->onMessageReceived(message);
    }
}

Data ScriptedImService::boundPushToken() const
{
    std::lock_guard lock(mutex_);
    return pushToken_;
}

void ScriptedImService::reset()
{
    recorder_.clear();
    std::lock_guard lock(mutex_);
    listeners_.clear();
    loginOutcomes_.clear();
    logoutErrors_.clear();
    waitingMessages_.clear();
    account_.reset();
    pushToken_ = {};
}
