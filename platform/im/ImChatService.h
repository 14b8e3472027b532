#pragma once

// The chat service of the messaging client: log-in and log-out, the listeners that hear incoming
// messages, and (with later work) conversations and sending. Every completion and listener
// callback runs on the main queue. Callable from any thread.

#include "platform/foundation/Value.h"
#include "platform/im/ImChatListener.h"

#include <functional>
#include <memory>
#include <string>


using ImCompletion = std::function<void(const ImError* error)>;  // error null on success
// On success loginInfo is a dictionary {"username": account} and error null. A failed log-in gives
// nil and the error.
using ImLoginCompletion = std::function<void(const Value& loginInfo, const ImError* error)>;

class ImChatService {
public:
    virtual ~ImChatService() = default;

    // Listeners
    // Adds a listener, held weakly; adding one that is already there changes nothing.
    virtual void addListener(const std::weak_ptr<ImChatListener>& listener) = 0;
    // Takes a pointer so that a listener can remove itself from its destructor; no callback reaches
    // it after this returns (on the main thread).
    virtual void removeListener(const ImChatListener* listener) = 0;

    // Log-in
    // Logs `account` in; the completion (may be empty) runs on the main queue.
    virtual void loginAsync(const std::string& account, const std::string& password,
                            ImLoginCompletion completion) = 0;
    // Logs the current account off; with `unbindPushToken` the service forgets this device's push
    // token. The completion (may be empty) runs on the main queue.
    virtual void logoutAsync(bool unbindPushToken, ImCompletion completion) = 0;
    virtual bool isLoggedIn() const = 0;
    // The login information of the logged-in account ({"username": account}), nil when logged out.
    virtual Value currentLogin() const = 0;

    // Conversations
    // Reads the logged-in account's conversations again from the local message store.
    virtual void reloadLocalData() = 0;
};
