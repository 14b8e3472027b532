#pragma once

// ScriptedImTransport is a messaging server in-process: the transport behind ImClient::shared() in
// tests and in `corvel`. It records every call of the client in order and lets the caller decide
// what the server does: log-ins and log-outs, the outcome of each send (delivered, refused with a
// code such as ImError::ForbiddenWords, or held until the caller finishes it), receipts, incoming
// messages with extensions and attachments, chat-room and group events and the end of a session.
//
// Unscripted it answers as a real server does: a log-in without account or password fails with
// ImError::InvalidCredentials, any other log-in succeeds; a log-out succeeds; a send is delivered;
// a download gives the file put on the server under that address, and fails for any other. A
// message sent to this device while nobody is logged in waits on the server and arrives, with the
// others that waited, as offline messages right after the next successful log-in.
//
// Ownership: shared (std::shared_ptr); shared() is the process-wide one. Threads: callable from any
// thread; everything the server does runs in order on a serial queue of its own, as a network
// thread would.

#include "platform/foundation/RunLoop.h"
#include "platform/im/ImTransport.h"
#include "platform/sdk/CallRecorder.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>

class ScriptedImTransport : public ImTransport {
public:
    static std::shared_ptr<ScriptedImTransport> shared();
    ScriptedImTransport();
    ~ScriptedImTransport() override;
    ScriptedImTransport(const ScriptedImTransport&) = delete;
    ScriptedImTransport& operator=(const ScriptedImTransport&) = delete;

    // ImTransport
    void setDelegate(ImTransportDelegate* delegate) override;
    void registerAppKey(const std::string& appKey, const std::string& apnsCertName) override;
    void forwardLaunch(const Value& launchOptions) override;
    void forwardPushToken(const Data& token) override;
    void forwardPushTokenError(const PushRegistrationError& error) override;
    void forwardEnterBackground() override;
    void forwardEnterForeground() override;
    void forwardTerminate() override;
    void login(const std::string& account, const std::string& password, Done done) override;
    void logout(bool unbindPushToken, Done done) override;
    void send(std::shared_ptr<const ImMessage> message) override;
    void sendReceipt(const ImReceipt& receipt) override;
    void upload(const std::string& localFile, Uploaded done) override;
    void download(const std::string& remoteUrl, const std::string& localFile, size_t maxBytes, Done done) override;
    void joinChatroom(const std::string& roomId, Joined done) override;
    void leaveChatroom(const std::string& roomId, Done done) override;
    void catchUp() override;  // recorded; the scripted server keeps no archive
    // Logged out, nothing queued, held, waiting or stored, no recorded calls.
    void reset() override;

    // Scripting the server's answers: each queued answer is used once, in order
    void queueLoginError(ImError error);
    void queueLogoutError(ImError error);
    void queueSendError(ImError error);
    // The next send stays with the server (the message stays delivering) until finishSend.
    void holdNextSend();
    void finishSend(const std::string& messageId, std::optional<ImError> error = std::nullopt);
    // The recipient refuses a message after the server took it (a bounce that comes late).
    void bounce(const std::string& messageId, ImError error);
    void queueChatroomJoinError(ImError error);
    // The next join stays with the server (no answer) until finishChatroomJoin for its room.
    void holdNextChatroomJoin();
    void finishChatroomJoin(const std::string& roomId, std::optional<ImError> error = std::nullopt);
    // The next download stays with the server (no byte comes) until finishDownload for its address.
    void holdNextDownload();
    void finishDownload(const std::string& remoteUrl);

    // Another account acting: `message` arrives at this device. Empty fields are filled as the
    // server would: the id, the receiver (the logged-in account), the conversation (the sender, for
    // a single chat), the time (now).
    void receiveMessage(std::shared_ptr<ImMessage> message);
    void receiveReceipt(ImReceipt receipt);
    void chatroomOccupant(const ImChatroom& room, const std::string& username, bool joined);
    void removeFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason);
    // Tells that the room did not take the account back after a reconnection; the room stays as it
    // is, as after its late answer.
    void notRejoinChatroom(const ImChatroom& room);
    void leaveGroup(const ImGroup& group, ImGroupLeaveReason reason);
    void updateGroup(const ImGroup& group);
    void endSession(ImTransportDelegate::SessionEnd why);
    // Puts a file on the server under `url`, for incoming attachments to point at.
    void putFile(const std::string& url, Data bytes);

    // What the server holds
    bool isLoggedIn() const;
    std::vector<std::shared_ptr<const ImMessage>> sentMessages() const;  // in the order sent
    std::vector<ImReceipt> sentReceipts() const;
    std::optional<Data> file(const std::string& url) const;
    Data boundPushToken() const;  // empty when none is bound
    // Whether the logged-in account is in the room: joined (or already in), not left nor removed.
    bool isInChatroom(const std::string& roomId) const;
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    std::vector<std::string> callNames() const { return recorder_.names(); }
    // Waits until everything asked of the server so far has been done (completions and delegate
    // calls included; what they post to the main queue may still be waiting there).
    void flush();

private:
    // Runs `task` on the server's queue unless reset() comes first.
    void onServer(std::function<void()> task);
    void deliver(std::vector<std::shared_ptr<ImMessage>> messages, bool offline);  // on the queue
    void answerSend(const std::string& messageId, std::optional<ImError> error);  // on the queue
    void answerJoin(const std::string& roomId, std::optional<ImError> error, const Joined& done);  // on the queue

    CallRecorder recorder_;
    mutable std::mutex mutex_;
    ImTransportDelegate* delegate_ = nullptr;  // read and written on the queue only
    unsigned generation_ = 0;
    std::optional<std::string> account_;
    std::deque<ImError> loginErrors_;
    std::deque<ImError> logoutErrors_;
    struct SendAnswer {
        bool hold = false;
        std::optional<ImError> error;
    };
    std::deque<SendAnswer> sendAnswers_;
    std::deque<ImError> joinErrors_;
    int joinsToHold_ = 0;
    std::deque<std::pair<std::string, Joined>> heldJoins_;
    int downloadsToHold_ = 0;
    std::deque<std::pair<std::string, std::function<void()>>> heldDownloads_;
    std::set<std::string> chatrooms_;
    std::set<std::string> held_;
    std::vector<std::shared_ptr<const ImMessage>> sent_;
    std::vector<ImReceipt> receipts_;
    std::vector<std::shared_ptr<ImMessage>> waiting_;
    std::map<std::string, Data> files_;
    Data pushToken_;
    uint64_t nextNumber_ = 1;
    DispatchQueue queue_{"im.scripted-server"};  // last: its thread stops before the state goes
};
