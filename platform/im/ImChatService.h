#pragma once

// The chat service of the messaging client: log-in and log-out, conversations over the account's
// history on this device, sending with delivery states, read receipts, attachment downloads, chat
// rooms, and the listeners that hear all of it.
//
// What the service reports is on disk first: a message, a new delivery state, a receipt or a
// downloaded file is written to the account's history before a listener or completion hears of
// it. Each account has its own history and files under the data folder (im/<account>/), so two
// accounts never see each other's messages.
//
// Threads: callable from any thread (the chat screen pages and acknowledges on a queue of its own).
// Every completion and listener callback runs on the main queue. Destroy it on the main thread.
//
// Ownership: owned by its ImClient; listeners are held weakly; it shares the transport.

#include "platform/foundation/Value.h"
#include "platform/im/ImCallListener.h"
#include "platform/im/ImChatListener.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImTransport.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ImHistoryStore;
class ImImageBody;

using ImCompletion = std::function<void(const ImError* error)>;  // error null on success
// On success loginInfo is a dictionary {"username": account} and error null. A failed log-in gives
// nil and the error.
using ImLoginCompletion = std::function<void(const Value& loginInfo, const ImError* error)>;
// The message the call was about (with its new attachment state) and the error, null on success.
using ImMessageCompletion = std::function<void(const std::shared_ptr<ImMessage>& message, const ImError* error)>;
// The room (its id at least) and the error, null on success.
using ImChatroomCompletion = std::function<void(const ImChatroom& room, const ImError* error)>;

class ImChatService : private ImTransportDelegate {
public:
    explicit ImChatService(std::shared_ptr<ImTransport> transport);
    ~ImChatService() override;
    ImChatService(const ImChatService&) = delete;
    ImChatService& operator=(const ImChatService&) = delete;

    // Listeners
    // Adds a listener, held weakly; adding one that is already there changes nothing.
    void addListener(const std::weak_ptr<ImChatListener>& listener);
    // Takes a pointer so that a listener can remove itself from its destructor; no callback reaches
    // it after this returns (on the main thread).
    void removeListener(const ImChatListener* listener);
    bool hasListener(const ImChatListener* listener) const;
    void addCallListener(const std::weak_ptr<ImCallListener>& listener);
    void removeCallListener(const ImCallListener* listener);

    // Contacts
    // The accounts the app knows (its concierge), replacing any before: only their messages get a
    // delivery receipt and fetch their attachments by themselves. Anyone on the server may write
    // to the account; what a stranger sends is kept, but costs nothing until the person asks.
    void setContacts(std::vector<std::string> accounts);
    bool isContact(const std::string& account) const;
    // Whether a received message is a contact's: in a single chat its sender, in a group or room
    // the member who wrote it (in a room, an account only when the room told it and it is a
    // contact's; anyone else is its address in the room).
    bool isFromContact(const ImMessage& message) const;

    // Log-in
    // Opens the history of `account` at once and logs it in; a log-in while one is logged in (or under
    // way) fails with ImError::AlreadyLoggedIn. The completion (may be empty) runs on the main queue.
    void loginAsync(const std::string& account, const std::string& password, ImLoginCompletion completion);
    // Logs the current account off; with `unbindPushToken` the server forgets this device's push
    // token. The completion (may be empty) runs on the main queue.
    void logoutAsync(bool unbindPushToken, ImCompletion completion);
    bool isLoggedIn() const;
    // A log-in has been asked for and has not answered yet.
    bool isLoggingIn() const;
    // The login information of the logged-in account ({"username": account}), nil when logged out.
    Value currentLogin() const;
    // The account whose history is open: the logged-in one, or else the last one that logged in or
    // tried to (its session taken over, ended or never begun), until a log-out. Its messages are
    // the user's own. Empty when there is none.
    std::string account() const;
    // Set when the logged-in account's history could not be read at log-in: the file was kept
    // aside and the history begins empty.
    std::optional<ImError> historyError() const;

    // Conversations
    // The conversation with `peer` (an account, or a group or room id), created when new. Without an
    // account (see account()) it is one without history.
    std::shared_ptr<ImConversation> openConversation(const std::string& peer, ImChatType type);
    // Removes the conversation from the account's list and, with `deleteMessages`, its messages
    // and their attachment files (pictures, thumbnails, voice).
    // `notifyList` is accepted for the app's calls; the client keeps no conversation-list listeners.
    // False when nobody is logged in or the history could not be changed.
    bool deleteConversation(const std::string& peer, bool deleteMessages, bool notifyList);
    std::vector<std::shared_ptr<ImConversation>> conversations() const;
    // Reads the logged-in account's conversations again from its history.
    void reloadLocalData();

    // Messages
    // Prepares `message` (id, sender and in a room or group its member sender, time, delivering
    // state), stores it and sends it; returns it at once. Its outcome comes through
    // ImChatListener::onMessageSent (and onSendFailure on a failure). During a log-in it is stored and
    // waits for the log-in's outcome; without a session it is stored all the same, failed, in the
    // history of account(), for a retry.
    std::shared_ptr<ImMessage> sendAsync(std::shared_ptr<ImMessage> message);
    // Sends a pending or failed message again; the outcome comes as for sendAsync. A message that is
    // still on its way is left alone.
    std::shared_ptr<ImMessage> resendAsync(std::shared_ptr<ImMessage> message);
    // Tells the sender that `message` has been read and marks it readAcknowledged (stored, and on
    // the object); a message already acknowledged is not acknowledged twice. False without a login.
    bool sendReadReceipt(const std::shared_ptr<ImMessage>& message);
    // Stores a message made on this device (or replaces the stored one with its id) without sending.
    bool storeMessage(const std::shared_ptr<ImMessage>& message, bool notifyList);
    // Fetches the first body's thumbnail (or its file) into the account's folder; the body's status
    // and file change, the history is updated, then the completion (may be empty) and every
    // listener's onAttachmentStatus run on the main queue. A file that does not decode as what the
    // body says it is fails, and so does one of a sender with kMostDownloadsPerSender files under
    // way or waiting already.
    static constexpr size_t kMostDownloadsPerSender = 32;
    void downloadThumbnailAsync(const std::shared_ptr<ImMessage>& message, ImMessageCompletion completion);
    void downloadAttachmentAsync(const std::shared_ptr<ImMessage>& message, ImMessageCompletion completion = nullptr);

    // A log-in waiting for its answer, own messages still on their way (uploads included),
    // downloads not finished yet, and what the transport has brought (outcomes of these, incoming
    // messages and receipts) while it is not yet handed to the main queue: what a caller waits for
    // before it reads the chat as settled.
    size_t workInFlight() const;
    // The downloads among that work, which may take long; and the rest, which ends by itself soon.
    size_t downloadsInFlight() const;
    size_t workInFlightBesidesDownloads() const;

    // Chat rooms
    void joinChatroomAsync(const std::string& roomId, ImChatroomCompletion completion);
    void leaveChatroomAsync(const std::string& roomId, ImCompletion completion);

    // Logged out locally, no listeners, nothing in flight; completions and callbacks already posted
    // are dropped. For tests.
    void reset();

private:
    struct Session {
        std::string account;
        std::string folder;  // the account's folder under the data folder
        std::shared_ptr<ImHistoryStore> history;

        std::string filesFolder() const { return folder + "/files"; }  // the account's attachments
        std::shared_ptr<ImConversation> conversation(const std::string& peer, ImChatType type) const
        {
            return std::make_shared<ImConversation>(peer, type, history, filesFolder());
        }
    };
    template <typename Listener>
    struct ListenerEntry {
        const Listener* key;
        std::weak_ptr<Listener> listener;
    };

    // ImTransportDelegate: on the transport's thread
    bool transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool offline) override;
    void transportSendFinished(const std::string& messageId, std::optional<ImError> error) override;
    void transportReceivedReceipt(const ImReceipt& receipt) override;
    void transportChatroomOccupant(const ImChatroom& room, const std::string& username, bool joined) override;
    void transportRemovedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) override;
    void transportChatroomNotRejoined(const ImChatroom& room) override;
    void transportGroupLeft(const ImGroup& group, ImGroupLeaveReason reason) override;
    void transportGroupUpdated(const ImGroup& group) override;
    void transportSessionEnded(SessionEnd why) override;
    std::optional<int64_t> transportNewestReceived() override;
    std::optional<std::string> transportArchivePosition() override;
    std::optional<int64_t> transportHeldTime(const ImMessage& message) override;
    bool transportAnswersTo(const std::string& account) override;
    void transportArchivePositionReached(const std::string& position) override;

    std::optional<Session> session() const;  // the logged-in account's
    std::optional<Session> history() const;  // the account()'s, logged in or not
    // Opens the account's history unless it is open, and with `loggedIn` begins its session.
    void openSession(const std::string& account, bool loggedIn);
    void historyReplaced(const std::weak_ptr<ImHistoryStore>& replaced);
    // Whether the history holds the session account's own single-chat message `messageId` to `peer`.
    static bool isOwnMessageTo(const Session& session, const std::string& messageId, const std::string& peer);
    // Runs `task` on the main queue unless the service is reset or destroyed first.
    void post(std::function<void()> task);
    void notify(const std::function<void(ImChatListener&)>& call);  // main thread
    std::string newMessageId();

    // Sending
    // Why a message the history could not store is not sent.
    static ImError unstoredError(const Session& session);
    void keepUnsaved(const std::shared_ptr<ImMessage>& message);
    void saveUnsaved(const Session& session);  // no lock held
    std::optional<ImError> prepareAttachments(ImMessage& message, const Session& session);
    std::optional<ImError> encodePicture(ImImageBody& body, const std::string& stem);
    static void describeMovie(ImAttachment& attachment, const std::string& stem);
    void startSend(const std::shared_ptr<ImMessage>& message, const Session& session);
    void uploadNext(const std::shared_ptr<ImMessage>& message, size_t bodyIndex);
    void finishSend(const std::string& messageId, std::optional<ImError> error);
    // The outcome of a send that had ended already (see the definition).
    void settleLate(const std::string& messageId, std::optional<ImError> error, const Session& session);
    void reportSent(const std::shared_ptr<ImMessage>& message, ImDeliveryState state, std::optional<ImError> error);
    void failUnsent(const std::shared_ptr<ImMessage>& message, const ImError& error);

    // Receiving
    // The message to show, or null; `kept` turns false when the history could not store it.
    std::shared_ptr<ImMessage> admitIncoming(const std::shared_ptr<ImMessage>& message, const Session& session,
                                             bool offline, bool& kept);
    void nameRoomMember(ImMessage& message) const;
    void fetchAttachmentsOf(const std::shared_ptr<ImMessage>& message);
    void download(const std::shared_ptr<ImMessage>& message, bool thumbnail, ImMessageCompletion completion);
    void downloadEnded(unsigned generation, const std::string& sender);
    void finishDownload(const std::shared_ptr<ImMessage>& message, bool thumbnail, const std::string& folder,
                        bool wasStored, const std::string& path, std::optional<ImError> error,
                        ImMessageCompletion completion);

    const std::shared_ptr<ImTransport> transport_;
    const std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted tasks hold it weakly
    mutable std::mutex mutex_;
    unsigned generation_ = 0;
    std::optional<Session> session_;
    std::optional<Session> kept_;  // the history of account(); the same as session_'s while logged in
    std::optional<ImError> historyError_;
    // The history was begun anew and no catch-up has begun since: one begun before reached a place
    // in the archive that the new history has not taken in.
    bool refillPending_ = false;
    bool loggingIn_ = false;
    std::atomic<size_t> handingOver_{0};  // transport callbacks posting an outcome now
    std::vector<ListenerEntry<ImChatListener>> listeners_;
    std::vector<ListenerEntry<ImCallListener>> callListeners_;
    std::vector<std::string> contacts_;
    std::map<std::string, std::shared_ptr<ImConversation>> conversations_;
    std::map<std::string, std::shared_ptr<ImMessage>> inFlight_;  // own messages on their way, by id
    // Own messages shown failed that the history could not keep yet, oldest first.
    static constexpr size_t kUnsavedLimit = 256;
    std::vector<std::shared_ptr<ImMessage>> unsaved_;
    size_t downloadsInFlight_ = 0;
    std::map<std::string, size_t> downloadsBySender_;  // under way or waiting, by the member who sent the file
    uint64_t nextMessageNumber_ = 1;
};
