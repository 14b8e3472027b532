#pragma once

// XmppTransport is the messaging client's wire to a real XMPP server (Prosody locally, any standard
// server elsewhere), spoken through libstrophe. How the client's meaning maps onto XMPP:
//
//   account "alice"                  the bare JID alice@<domain>, always with the resource "corvel"
//   message id, time                 the stanza's id, also as an origin-id (XEP-0359), the same
//                                    on every resend; the sender's time in milliseconds in
//                                    <meta xmlns="urn:corvel:message" ts="..."/>, else the
//                                    server's <delay/> stamp (XEP-0203; read whole, with its
//                                    offset and fraction: XmppDateTime), else the time it arrived
//   text, other bodies               <body> holds the text (for attachments: their address), and
//                                    <bodies xmlns="urn:corvel:message"> the bodies as JSON with
//                                    only what the receiver needs (ImBodyCodec's wire form: no
//                                    local paths or download states, either way); an attachment
//                                    also in <x xmlns="jabber:x:oob"><url/></x> (XEP-0066) for
//                                    plain clients
//   extension dictionary             JSON in <ext xmlns="urn:corvel:message">
//   delivered                        the server acknowledged the stanza (stream management,
//                                    XEP-0198 run by libstrophe with resumption: <r/> after each
//                                    stanza, <a h/> back)
//   failed with a code               a message error from the address the message went to or its
//                                    server (anyone else's is ignored), before the acknowledgement
//                                    or after it (the acknowledged are remembered for this):
//                                    policy-violation (our word filter module) gives
//                                    ImError::ForbiddenWords, any other ImError::SendRefused
//   delivery receipts                XEP-0184: asked for on every message; a received one asks or
//                                    not (ImMessage::receiptRequested), and the chat service
//                                    answers a contact's once, never an archived one
//   sender                           an account of our domain is its node; one of another server
//                                    keeps its bare JID, so it is never taken for ours
//   read receipts                    chat markers, XEP-0333 <displayed/>
//   offline messages                 after each log-in and reconnection: what the server's archive
//                                    (XEP-0313, with result set management) holds from others after
//                                    the archive position kept with the history (RSM `after`), or,
//                                    for a history without one, since the newest message it holds
//                                    less a margin for the two clocks (an empty history: the newest
//                                    pages) (XmppArchive); together with what offline storage sends
//                                    after the initial presence; one batch, oldest first, each
//                                    message once; the position moves on once the batch is stored
//   message time                     the sender's claim, unless later than the server's stamp (live:
//                                    the arrival) by more than a minute, when the stamp counts; a
//                                    message of the catch-up is placed no earlier than what the
//                                    archive holds before it in its conversation, held or not, so
//                                    the history keeps the archive's order (whole-second stamps
//                                    against the arrival times of what came live)
//   duplicates                       the same sender's same id (its origin-id when it gives one);
//                                    another sender's message under a known id is a message of its own
//   receipts, read marks             carry <no-store xmlns="urn:xmpp:hints"/>: the archive keeps
//                                    messages only
//   chat rooms                       multi-user chat (XEP-0045) on conference.<domain> (XmppRooms):
//                                    room "lobby" is lobby@conference.<domain>, the account's name
//                                    its nickname (once more with a random suffix when another holds
//                                    it); the room's name asked before the join (disco#info,
//                                    muc#roomconfig_roomname); messages of type groupchat with the
//                                    same elements, no receipts or markers, their sender the
//                                    speaker's address in the
//                                    room (lobby@conference.<domain>/nickname) and their member
//                                    (groupSender) the account the room tells behind it, else that
//                                    same address: a nickname proves nothing; others' presences give
//                                    occupants joining and leaving; our own unavailable presence
//                                    with status 307/301/321/322 is a kick, with <destroy/> the
//                                    room's end; after a reconnection every room is joined again
//                                    (one that refuses that, an error presence, counts as left);
//                                    a room that refuses a message after the server acknowledged it
//                                    (ejabberd's rooms answer on their own) leaves it delivered
//   already logged in                ImError::AlreadyLoggedIn (1009)
//   dropped connection               reconnects with growing pauses and resumes the session: the
//                                    server's count says what it took, and only the rest goes again
//                                    (libstrophe resends what it had written; a ping after the
//                                    resumption shows what it dropped unwritten, which we send);
//                                    the server sends again what we had not acknowledged. When the
//                                    server refuses to resume, or the attempt is cut (libstrophe's
//                                    state lasts one attempt), a session of its own starts on a
//                                    connection with nothing of the old one queued: what the
//                                    refusal's count covers is taken, and without a count the
//                                    archive's catch-up first shows which of our messages the server
//                                    holds; only the rest goes again, and the receiving side drops an
//                                    id it has already seen; a send
//                                    while the server has been out of reach longer than
//                                    TimeBounds::longestUnacknowledged fails at once (ServerUnreachable)
//   requests to the account          every iq get or set is answered (XmppIqAnswers): a ping with a
//                                    result, disco#info with the features used, anything else with
//                                    service-unavailable; a stranger (ImTransportDelegate::
//                                    transportAnswersTo) gets service-unavailable for everything
//   a connection that stops          after a quiet minute a ping (XEP-0199), and for a message
//   answering                        waiting half a minute for its acknowledgement an ack request
//                                    (<r/>): no answer within half a minute (nor to a connection
//                                    attempt), and the connection is closed and reconnected as
//                                    after a drop (XmppLiveness, XmppTimeBounds)
//   unacknowledged message           fails (ServerUnreachable) once the server has not acknowledged
//                                    it for TimeBounds::longestUnacknowledged since its send,
//                                    whatever the connection seems to be; an acknowledgement that
//                                    comes later on the same session (a resumed one too) still
//                                    reports it sent, and a retry meanwhile waits for that
//                                    acknowledgement instead of sending it again
//   stream error over a message      the server closed the stream with an error about what it read
//                                    (too large, malformed, policy) while the message was the oldest
//                                    it had not acknowledged: after kMaxStreamErrors such closes the
//                                    message fails with ImError::SendRefused and is not sent again;
//                                    the messages behind it still go
//   logged in elsewhere              the server's conflict stream error
//   refused with another code        not-acceptable carrying <refused xmlns="urn:corvel:message"
//                                    code="..."/> (the local service's refusal of a next message)
//   attachments                      HTTP File Upload (XEP-0363) through XmppFileShare
//   answers to our requests          an iq result or error counts only from the entity the request
//                                    went to (the file share for a slot, the account's own archive,
//                                    the room), under the request's random id (XmppRequests)
//
// Ownership: shared by the client (std::shared_ptr). Threads: one thread of its own runs
// libstrophe's event loop and owns every libstrophe object; calls from any thread post work to it,
// and every completion and delegate call runs on it, in order. The thread sleeps until a socket of
// its connections has something, work is posted (a wake-up descriptor) or the next deadline comes:
// an idle connection costs nothing.

#include "platform/im/ImTransport.h"
#include "platform/im/XmppArchive.h"
#include "platform/im/XmppFileShare.h"
#include "platform/im/XmppRequests.h"
#include "platform/im/XmppLiveness.h"
#include "platform/im/XmppRooms.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct _xmpp_ctx_t;
struct _xmpp_conn_t;
struct _xmpp_stanza_t;
struct _xmpp_sm_t;

// libstrophe's SCRAM log-in is not safe on two threads at once, even on separate contexts: two
// clients that log in together (the app and the concierge in one process, or both ends of a chat
// reconnecting after the server came back) sent proofs that match no password, and the server
// refused them until their reconnection timers drifted apart. Every thread that runs libstrophe (each
// transport, and any other client of the library in the process) does its work under this lock.
std::mutex& libstropheWork();

class XmppTransport : public ImTransport {
public:
    // `host` is "HOST:PORT" of the server, `domain` the domain of the accounts on it.
    XmppTransport(std::string host, std::string domain);
    ~XmppTransport() override;
    XmppTransport(const XmppTransport&) = delete;
    XmppTransport& operator=(const XmppTransport&) = delete;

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
    void catchUp() override;
    void reset() override;

    // A room moderator's actions, which the app never takes (the local service's concierge does):
    // takes the occupant `nickname` out of the room, or ends the room with `reason`. `done` runs
    // with the room service's answer, or an error when it gives none within XmppRooms::kAnswerTimeout.
    void kickFromChatroom(const std::string& roomId, const std::string& nickname, Done done);
    void destroyChatroom(const std::string& roomId, const std::string& reason, Done done);

    // Longest wait, during a log-in, for the server's next answer: a log-in over a slow link takes
    // as many waits as its round trips.
    static constexpr std::chrono::seconds kLoginTimeout{30};
    // Longest wait, at a log-out, for the server to end the session.
    static constexpr std::chrono::seconds kLogoutTimeout{2};
    // Most messages waiting for the server's acknowledgement; a send beyond fails at once.
    static constexpr size_t kMaxUnacknowledged = 5000;
    // Closes of the stream with an error that a message may cause before it fails instead of
    // being sent again: a server that refuses the stanza would otherwise be sent it forever.
    static constexpr int kMaxStreamErrors = 3;
    // Longest wait for the file share to give an upload slot.
    static constexpr std::chrono::seconds kSlotTimeout{30};
    // How long the transport waits on the server (XmppLiveness).
    using TimeBounds = XmppTimeBounds;
    void setTimeBounds(const TimeBounds& bounds);
    // For tests: the ids of the requests (iq get and set) waiting for their answer, and how many
    // answers came from another entity than the one asked.
    std::vector<std::string> requestsUnderWay();
    size_t answersFromOthers();

private:
    enum class Phase { LoggedOut, LoggingIn, LoggedIn, Reconnecting };
    struct Outgoing {
        std::shared_ptr<const ImMessage> message;
        std::string to;  // the bare address it goes to: only that one (or its server) may refuse it
        uint32_t sequence = 0;  // its number on the current stream; 0 while not sent on it
        int streamErrors = 0;   // streams the server closed with an error while this was the oldest sent
        std::chrono::steady_clock::time_point sentAt{};  // when the app sent it: its bound counts from here
        std::chrono::steady_clock::time_point transmittedAt{};  // when it went out on the current stream
    };
    using Clock = std::chrono::steady_clock;
    struct SlotWait {
        std::string localFile;
        Uploaded done;
        Clock::time_point deadline;
    };

    friend struct XmppCallbacks;  // libstrophe's C callbacks, which land in the members below

    void post(std::function<void()> task);
    void wake();
    // Runs `task` on the transport's thread and waits for it (at once when called there).
    void runOnThread(const std::function<void()>& task);
    void run();
    // Sleeps until a connection's socket is ready, work is posted or the next deadline comes.
    void waitForWork();
    // The first of the transport's deadlines; Clock::time_point::max() when none is set.
    Clock::time_point nextDeadline() const;
    // On the transport's thread:
    void connect();
    void startProbe();
    // The probe's event: its socket is `connected`, or the server `answered` its stream; else it failed.
    void onProbe(bool connected, bool answered);
    void endProbe(bool answered);
    void openConnection();
    _xmpp_conn_t* newConnection(const std::string& jid);
    void dropConnection();
    // Drops the connection and waits, at most kLogoutTimeout, for the server to end the session.
    void closeConnection();
    void releaseRetired();
    // Every deadline this acts on is one nextDeadline() gives: the thread sleeps until the first.
    void checkDeadlines();
    void onProgress();  // something came from the server
    void onConnected();
    // A connection that starts a session of its own, not a resumed one.
    void startSession();
    void sendPresence();
    void onResumed();
    // A connection that was to resume but binds a session of its own: it goes, and the next one
    // starts with nothing of the refused session in libstrophe's queue.
    void startAfresh();
    // Sends what waits, in order, once the server is known not to hold it (rooms wait for their answer).
    void sendOutgoing();
    void sendSyncPing();
    // Ends the check of a resumption once the ping is answered and every acknowledgement asked for
    // has come; `handled` counts the ping.
    void trySync();
    void finishSync(uint32_t handled);
    // Keeps what libstrophe needs to resume the session of `conn`, once closed, for the next
    // connection; forgetSession() makes the next one start anew.
    void keepSession(_xmpp_conn_t* conn);
    void forgetSession();
    void releaseHeldBack();
    // A retry of a message that lapsed on this session waits for its acknowledgement again.
    bool waitAgain(const std::string& messageId);
    void onAvailable();  // the server took our presence
    // `streamError`: the server closed the stream with an error about what we sent.
    void onDisconnected(bool conflict, bool notAuthorized, bool streamError);
    void blameStreamError();
    bool outOfReachTooLong(Clock::time_point now) const;  // while reconnecting
    // Fails the messages the server has not acknowledged within their bound.
    void failLateOutgoing(Clock::time_point now);
    // Checks a connection that has gone quiet, or that leaves a message waiting; drops one that
    // does not answer (XmppLiveness).
    void checkLiveness(Clock::time_point now);
    void sendPing();
    // Reconnects after a pause that grows with each failed attempt.
    void scheduleReconnection();
    void finishLogin(std::optional<ImError> error);
    void onStanza(_xmpp_stanza_t* stanza);
    void onIq(_xmpp_stanza_t* iq);
    void onPresence(_xmpp_stanza_t* presence);
    // A request someone sent the account (XmppIqAnswers).
    void answerRequest(_xmpp_stanza_t* iq);
    void onMessage(_xmpp_stanza_t* stanza);
    void onAcknowledged(uint32_t handled);
    void onMessageError(_xmpp_stanza_t* stanza);
    void rememberAcknowledged(const std::string& messageId, const std::string& to);
    // Whether an error from `from` may speak for a message that went to `to`.
    static bool answersFor(const std::string& from, const std::string& to);
    void requestSlot(const std::string& localFile, Uploaded done);
    void onSlot(_xmpp_stanza_t* iq);
    void failSlots(const std::string& why, bool expiredOnly);
    // Uploads asked for while the connection is being made: they go once it is, or fail at their
    // deadline (the bound of a message's send) or when the session ends.
    void startWaitingUploads();
    void failWaitingUploads(const ImError& error, bool expiredOnly);
    void beginCatchUp();
    void sendArchiveQuery(_xmpp_stanza_t* query);  // takes the stanza
    void onArchivePage(_xmpp_stanza_t* iq);
    // Ends the wait of what went out before a session of its own: the catch-up has read the archive.
    void finishArchiveCheck();
    void onArchivedMessage(_xmpp_stanza_t* stanza, const std::string& archiveStamp);
    // The catch-up's batch: the round's messages (in the archive's order) the history does not hold
    // yet, with what offline storage sent (the rest of it at the last round), oldest first.
    std::vector<std::shared_ptr<ImMessage>> placeInArchiveOrder(std::vector<std::shared_ptr<ImMessage>> archived,
                                                                bool lastRound);
    // The user's own message found in the archive, which the history holds.
    void settleArchived(const std::string& messageId);
    void onRoomMessage(_xmpp_stanza_t* stanza);
    // Once logged in, sends what `make` makes of `done` (nothing when it answered at once); else fails
    // `done`. `make` makes a presence, or with `moderation` an iq whose answer the room gives.
    void roomRequest(Done done, bool moderation, std::function<_xmpp_stanza_t*(Done done)> make);
    // The chat message in `stanza`; `serverStamp` is the server's time of it, for a sender that gave none.
    std::shared_ptr<ImMessage> readChat(_xmpp_stanza_t* stanza, const std::string& id, const std::string& sender,
                                        const std::string& serverStamp);
    // The account a JID names: its node for an account of our domain, else its bare JID; empty
    // for the server itself.
    std::string accountOf(const std::string& jid) const;
    void transmit(Outgoing& outgoing);
    bool waitsForRoom(const ImMessage& message) const;
    void onRejoinAnswer(_xmpp_stanza_t* iq);
    void sendWaitingRoomMessages();
    void sendCounted(_xmpp_stanza_t* stanza);  // takes the stanza
    // Sends the iq `request` (takes it) and waits, until `deadline`, for the answer of the entity it
    // goes to; only that one reaches `onAnswer`.
    void sendRequest(_xmpp_stanza_t* request, Clock::time_point deadline, XmppRequests::OnAnswer onAnswer);
    void sendRaw(const std::string& xml);
    void sendMarker(const std::string& to, const char* name, const char* ns, const std::string& messageId);
    void finishSend(const std::string& messageId, std::optional<ImError> error);
    void failAllOutgoing(const ImError& error);
    static std::string keyOf(const std::string& sender, const std::string& messageId);
    bool remember(const std::string& sender, const std::string& messageId);  // false when already seen
    void forget(const std::string& sender, const std::string& messageId);
    std::string jidOf(const std::string& account) const;

    const std::string host_;
    const unsigned short port_;
    const std::string domain_;

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    const int wakeFd_;  // an eventfd: posting work writes to it, the thread sleeps on it too

    // The transport's thread only
    _xmpp_ctx_t* ctx_ = nullptr;
    _xmpp_conn_t* conn_ = nullptr;
    _xmpp_conn_t* closing_ = nullptr;  // left at a log-out, until the server ends its session
    std::vector<_xmpp_conn_t*> retired_;  // closed, released after libstrophe's callbacks return
    ImTransportDelegate* delegate_ = nullptr;
    Phase phase_ = Phase::LoggedOut;
    std::string account_;
    std::string password_;
    Done loginDone_;
    Clock::time_point loginDeadline_;
    Clock::time_point reconnectAt_;
    Clock::time_point disconnectedAt_;
    TimeBounds bounds_;
    XmppLiveness liveness_;
    std::chrono::milliseconds reconnectPause_{200};
    bool streamManaged_ = false;
    bool heardFromServer_ = false;  // on the current connection
    bool logInRefused_ = false;     // the server refused its authentication
    // Stream management across connections: libstrophe's state of the last session, to resume it.
    _xmpp_sm_t* smState_ = nullptr;
    int socket_ = -1;
    std::map<_xmpp_conn_t*, int> sockets_;  // each connection's socket, as libstrophe made it
    bool queued_ = false;  // libstrophe queued something to send since its last turn began
    int drainTurns_ = 0;   // turns to run at once for what a TLS layer holds decrypted
    _xmpp_conn_t* probe_ = nullptr;  // a bare stream that shows the server answers, before a resumption
    Clock::time_point probeDeadline_;  // the current connection's, once libstrophe made it
    bool sessionUp_ = false;  // the current connection has its session (new or resumed)
    bool resumed_ = false;    // it resumed the last one
    bool resumeTried_ = false;  // it was handed the last session's state to resume it
    // A session of its own began while messages had gone out on the last one with no count of what
    // the server took: they wait until the archive has shown which of them the server holds.
    bool checkingArchive_ = false;
    bool streamManagementOffered_ = false;
    std::optional<uint32_t> handledBeforeFailure_;  // what the server took of a session it refused to resume
    bool syncing_ = false;         // resumed, and our stanzas wait behind the ping until its acknowledgement
    bool syncPingAnswered_ = false;
    int syncRequests_ = 0;          // acknowledgements libstrophe asked for since the resumption
    int syncAcknowledgements_ = 0;  // and those that came
    uint32_t syncHandled_ = 0;      // the highest count among them
    std::vector<_xmpp_stanza_t*> heldBack_;
    uint32_t outbound_ = 0;  // counted stanzas on the session, as the server counts them
    std::deque<Outgoing> unacknowledged_;
    // Messages to rooms we are on the way back into after a new connection, in the order sent: sent
    // once back in, failed when the room is gone or would not take us back.
    std::deque<Outgoing> waitingForRooms_;
    // Written on this session, failed for want of an acknowledgement: a late one still makes them sent.
    std::deque<Outgoing> lapsed_;
    // Acknowledged messages by id, with where they went, for a bounce that comes after the
    // acknowledgement; the oldest go first.
    std::map<std::string, std::string> acknowledgedTo_;
    std::deque<std::string> acknowledgedOrder_;
    uint32_t presenceSequence_ = 0;  // while the server has not acknowledged our presence
    bool catchingUp_ = false;        // from the presence until the archive's last page
    XmppRequests requests_;
    XmppArchive archive_;
    // By conversation, the latest time the catch-up has placed a message at or found one held at:
    // what the archive has after it never sorts before it.
    std::map<std::string, int64_t> archiveFloors_;
    XmppRooms rooms_;
    std::vector<std::shared_ptr<ImMessage>> offline_;
    std::deque<std::string> recentIds_;
    std::set<std::string> recentIdSet_;
    uint64_t nextNumber_ = 1;
    std::map<std::string, SlotWait> slotWaits_;  // by the id of the slot request
    std::deque<SlotWait> uploadsWaiting_;          // in the order asked, so by deadline

    XmppFileShare fileShare_;  // after the queue: its completions post to it
    std::thread thread_;  // last: starts once the state above exists
};
