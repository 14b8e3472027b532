#pragma once

// The wire under the messaging client: how it reaches a messaging server. The chat service speaks
// only through this interface, so a transport can be swapped without the app noticing: the scripted
// in-process one (ScriptedImTransport) for tests and `corvel`, or one that talks to a real server.
//
// Threads: calls may come from any thread. A transport answers on a thread of its own, never inside
// the call that asked: completions and delegate calls run later, on the transport's thread, one at
// a time, in the order the events happened.
//
// Ownership: shared (std::shared_ptr) by the client. The delegate (the chat service) is not owned;
// setDelegate(nullptr) returns only after every delegate call and completion already under way or
// queued has run, so that a delegate may be destroyed right after.

#include "platform/foundation/Value.h"
#include "platform/im/ImChatroom.h"
#include "platform/im/ImError.h"
#include "platform/im/ImGroup.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImReceipt.h"
#include "platform/sdk/PushRegistrationError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the server tells the client without being asked.
class ImTransportDelegate {
public:
    enum class SessionEnd { LoggedInElsewhere, AccountRemoved };

    virtual ~ImTransportDelegate() = default;
    // Messages for the logged-in account; `offline` when they waited on the server for a log-in.
    // False when the history could not keep one of them (a failed write): such an offline message
    // is not shown, as the next catch-up brings it again.
    virtual bool transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool offline) = 0;
    // The server took the message (no error) or refused it.
    virtual void transportSendFinished(const std::string& messageId, std::optional<ImError> error) = 0;
    virtual void transportReceivedReceipt(const ImReceipt& receipt) = 0;
    virtual void transportChatroomOccupant(const ImChatroom& room, const std::string& username, bool joined) = 0;
    virtual void transportRemovedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) = 0;
    // After a new connection the room did not take the account back: it refused (the room is left),
    // or did not answer in time (its late answer still takes the account back in).
    virtual void transportChatroomNotRejoined(const ImChatroom& room) { (void)room; }
    virtual void transportGroupLeft(const ImGroup& group, ImGroupLeaveReason reason) = 0;
    virtual void transportGroupUpdated(const ImGroup& group) = 0;
    // The server ended the session; the account is logged out.
    virtual void transportSessionEnded(SessionEnd why) = 0;
    // Asked after each log-in and reconnection: the time of the newest message from someone else
    // that the account's history holds, so that a transport fetches from the server only what came
    // since. Nothing when the history holds none.
    virtual std::optional<int64_t> transportNewestReceived() { return std::nullopt; }
    // The position in the server's archive after which a catch-up reads (kept with the account's
    // history); nothing before the first catch-up, when the catch-up reads by time instead.
    virtual std::optional<std::string> transportArchivePosition() { return std::nullopt; }
    // Asked during a catch-up for each message of the server's archive: the time the history holds
    // it under (the same conversation, sender and id), nothing when it holds none. What is held
    // places what the archive has after it.
    virtual std::optional<int64_t> transportHeldTime(const ImMessage& message)
    {
        (void)message;
        return std::nullopt;
    }
    // Whether the account answers `account`'s requests (a ping, what the client can do) as itself;
    // anyone else gets the answer of an account that is not here. Everyone by default; the chat
    // service answers its contacts.
    virtual bool transportAnswersTo(const std::string& account)
    {
        (void)account;
        return true;
    }
    // Everything of the archive up to `position` has been handed over and kept
    // (transportReceivedMessages has returned true): the next catch-up begins after it.
    virtual void transportArchivePositionReached(const std::string& position) { (void)position; }
};

class ImTransport {
public:
    using Done = std::function<void(std::optional<ImError> error)>;
    using Uploaded = std::function<void(std::string remoteUrl, std::optional<ImError> error)>;
    using Joined = std::function<void(ImChatroom room, std::optional<ImError> error)>;

    virtual ~ImTransport() = default;
    virtual void setDelegate(ImTransportDelegate* delegate) = 0;

    // This app and device, as the client forwards them
    virtual void registerAppKey(const std::string& appKey, const std::string& apnsCertName) = 0;
    virtual void forwardLaunch(const Value& launchOptions) = 0;
    virtual void forwardPushToken(const Data& token) = 0;
    virtual void forwardPushTokenError(const PushRegistrationError& error) = 0;
    virtual void forwardEnterBackground() = 0;
    virtual void forwardEnterForeground() = 0;
    virtual void forwardTerminate() = 0;

    // Session
    virtual void login(const std::string& account, const std::string& password, Done done) = 0;
    virtual void logout(bool unbindPushToken, Done done) = 0;

    // Messages: the outcome of a send comes through the delegate
    virtual void send(std::shared_ptr<const ImMessage> message) = 0;
    virtual void sendReceipt(const ImReceipt& receipt) = 0;

    // Files: uploads give the file's address on the server. A download writes the body to
    // `localFile` as it comes, never holding it whole in memory; the file appears once the body is
    // whole (nothing of a failed one stays behind), and a body longer than `maxBytes` fails.
    virtual void upload(const std::string& localFile, Uploaded done) = 0;
    virtual void download(const std::string& remoteUrl, const std::string& localFile, size_t maxBytes, Done done) = 0;

    // Reads the server's archive into the history again, from where the history now stands (a
    // damaged one begun anew), in place of a catch-up under way; when not logged in, the next
    // log-in's catch-up does.
    virtual void catchUp() {}

    // Chat rooms
    virtual void joinChatroom(const std::string& roomId, Joined done) = 0;
    virtual void leaveChatroom(const std::string& roomId, Done done) = 0;

    // Forgets every session and everything queued; for tests.
    virtual void reset() = 0;
};
