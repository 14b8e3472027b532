#include "platform/im/XmppTransport.h"
#include "platform/im/XmppStanza.h"

#include "platform/foundation/Clock.h"
#include "platform/im/ImBodyCodec.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/XmppDateTime.h"
#include "platform/im/XmppIqAnswers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strophe.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using XmppStanza::attribute;
using XmppStanza::addText;
using XmppStanza::adopt;
using XmppStanza::element;

namespace {

constexpr const char* kMessageNs = "urn:corvel:message";
constexpr const char* kReceiptsNs = "urn:xmpp:receipts";
constexpr const char* kMarkersNs = "urn:xmpp:chat-markers:0";
constexpr const char* kDelayNs = "urn:xmpp:delay";
constexpr const char* kHintsNs = "urn:xmpp:hints";
constexpr const char* kOutOfBandNs = "jabber:x:oob";
constexpr const char* kPingNs = "urn:xmpp:ping";
constexpr const char* kStanzasNs = "urn:ietf:params:xml:ns:xmpp-stanzas";
constexpr const char* kStanzaIdNs = "urn:xmpp:sid:0";
constexpr const char* kResource = "corvel";
// The most we read of our JSON elements: an extension or a body list larger than this is a
// hostile peer's, not ours.
constexpr size_t kMaxJsonBytes = 64 * 1024;
// How many message ids the receiving side remembers to drop a message sent twice.
constexpr size_t kRememberedIds = 4096;
// How many acknowledged messages a late error from their recipient can still fail.
constexpr size_t kRememberedAcknowledged = 1024;
// The longest id (origin-id or stanza id) taken as it is; a longer one is a hostile peer's.
constexpr size_t kMaxIdBytes = 256;
constexpr std::chrono::seconds kLongestReconnectPause{5};
// The longest the transport's thread waits for libstrophe's own timers, which it cannot see: they
// count seconds (a connection attempt, a handshake step, a close), so a tenth is nothing.
constexpr std::chrono::milliseconds kLibraryTimerStep{100};
// The longest single sleep: keeps the wait's arithmetic far from overflow.
constexpr std::chrono::milliseconds kLongestSleep{std::chrono::hours(1)};
// How often the thread looks for posted work when it could not make its wake-up descriptor.
constexpr std::chrono::milliseconds kWithoutWakeUp{10};
// libstrophe takes 4 KiB a turn and a TLS record holds up to 16 KiB: the turns that take the rest.
constexpr int kDrainTurns = 3;
// How far ahead of the server's clock a sender's may be before its time counts as made up.
constexpr int64_t kClockSkewMs = 60 * 1000;

int64_t nowMs()
{
    return int64_t(std::llround(Clock::now() * 1000));
}

std::string textOf(xmpp_ctx_t* ctx, xmpp_stanza_t* stanza)
{
    if (!stanza)
        return {};
    char* text = xmpp_stanza_get_text(stanza);
    if (!text)
        return {};
    std::string result(text);
    xmpp_free(ctx, text);
    return result;
}

xmpp_stanza_t* child(xmpp_stanza_t* stanza, const char* name, const char* ns)
{
    return xmpp_stanza_get_child_by_name_and_ns(stanza, name, ns);
}

void addTextChild(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const char* name, const char* ns, const std::string& text)
{
    addText(ctx, adopt(parent, element(ctx, name, ns)), text);
}

// The text a plain XMPP client shows for the message: its text, or an attachment's address.
std::string fallbackText(const ImMessage& message)
{
    auto first = message.firstBody();
    if (!first)
        return {};
    if (auto text = std::dynamic_pointer_cast<ImTextBody>(first))
        return text->text();
    // A copy: the value the codec makes lives only to the end of this line.
    std::string url = ImBodyCodec::toValue(*first)["remoteUrl"].asString();
    return url.empty() ? "[" + std::to_string(int64_t(first->bodyType())) + "]" : url;
}

std::once_flag initialized;

// Whether a write to `socket` would go at once; a socket whose buffer is full has made libstrophe
// keep the rest of what it had to send.
bool writable(int socket)
{
    pollfd check{socket, POLLOUT, 0};
    return ::poll(&check, 1, 0) == 1 && (check.revents & POLLOUT);
}

// libstrophe writes to its socket with a plain send(): a server that hangs up while a stanza is on
// its way would end the whole program with SIGPIPE instead of failing that write, which the
// connection handles (it drops and comes back). A program that handles the signal itself keeps its
// handler.
void ignoreBrokenPipes()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

// The transport whose thread this is: libstrophe's socket callback names no user data.
thread_local XmppTransport* threadsTransport = nullptr;

// How many of our stanzas the server says it handled: a count that does not read says nothing.
std::optional<uint32_t> count(const std::string& text)
{
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || !std::isdigit((unsigned char)text[0]) || value > UINT32_MAX)
        return std::nullopt;
    return uint32_t(value);
}

// A room's way back after a new connection waits as a log-in step does, and no longer than a message.
XmppRooms::RejoinWaits rejoinWaitsOf(const XmppTimeBounds& bounds)
{
    return {.step = bounds.answerWait, .longest = bounds.longestUnacknowledged};
}

}  // namespace

std::mutex& libstropheWork()
{
    static std::mutex mutex;
    return mutex;
}

struct XmppCallbacks {
    static void connection(xmpp_conn_t* conn, xmpp_conn_event_t event, int, xmpp_stream_error_t* streamError,
                           void* userdata)
    {
        auto* self = static_cast<XmppTransport*>(userdata);
        if (conn == self->probe_) {
            self->onProbe(event == XMPP_CONN_RAW_CONNECT, event == XMPP_CONN_CONNECT);
            return;
        }
        if (event == XMPP_CONN_CONNECT) {
            self->onConnected();
            return;
        }
        if (conn == self->closing_) {
            self->closing_ = nullptr;  // the session we left is over
            return;
        }
        if (conn != self->conn_)
            return;  // one we dropped (or a probe), ending late
        bool conflict = streamError && streamError->type == XMPP_SE_CONFLICT;
        bool notAuthorized = streamError && streamError->type == XMPP_SE_NOT_AUTHORIZED;
        self->onDisconnected(conflict, notAuthorized, streamError && isOverAStanza(streamError->type));
    }

    // The server, not something we sent, is the reason for these.
    static bool isOverAStanza(xmpp_error_type_t type)
    {
        switch (type) {
        case XMPP_SE_CONN_TIMEOUT:
        case XMPP_SE_HOST_GONE:
        case XMPP_SE_HOST_UNKNOWN:
        case XMPP_SE_REMOTE_CONN_FAILED:
        case XMPP_SE_SEE_OTHER_HOST:
        case XMPP_SE_SYSTEM_SHUTDOWN:
            return false;
        default:
            return true;
        }
    }

    // libstrophe tells nobody why a log-in failed; its log does: the server's refusal, or a
    // connection that closed on the way (a slow or cut link is not a wrong password).
    // libstrophe hands the stream-management answers of a resumption (and the features that offer
    // it) to no handler either; they are read from the log the same way.
    static void log(void* userdata, xmpp_log_level_t level, const char*, const char* message)
    {
        if (level != XMPP_LEVEL_DEBUG)
            return;
        auto* self = static_cast<XmppTransport*>(userdata);
        // libstrophe writes its queue at the start of a turn: what it queues later in the turn
        // (verbose log level 1 names each) needs another.
        if (std::strncmp(message, "Q_ADD: ", 7) == 0)
            self->queued_ = true;
        // The acknowledgements libstrophe asks for while a resumption is checked.
        if (self->syncing_ && std::strncmp(message, "SENT: <r ", 9) == 0)
            ++self->syncRequests_;
        if (std::strncmp(message, "RECV: ", 6) != 0)
            return;
        self->heardFromServer_ = true;
        self->onProgress();
        std::string_view received(message + 6);
        if (self->sessionUp_)
            return;
        if (received.starts_with("<failure"))
            self->logInRefused_ = true;  // SASL's answer to a wrong password
        else if (received.starts_with("<features"))
            self->streamManagementOffered_ = received.find(XMPP_NS_SM) != std::string_view::npos;
        else if (received.starts_with("<resumed"))
            self->resumed_ = true;
        else if (received.starts_with("<failed"))
            self->handledBeforeFailure_ = handledCount(received);
    }

    // The h='N' of a stream-management element as the log shows it.
    static std::optional<uint32_t> handledCount(std::string_view element)
    {
        size_t at = element.find(" h=");
        if (at == std::string_view::npos || at + 4 >= element.size())
            return std::nullopt;
        return count(std::string(element.substr(at + 4, 10)));
    }

    // A message and the request for its acknowledgement are two small writes: without this the
    // second waits for the server's delayed TCP acknowledgement of the first (tens of milliseconds).
    static int socketOptions(xmpp_conn_t* conn, void* socket)
    {
        if (threadsTransport) {
            threadsTransport->socket_ = *static_cast<int*>(socket);
            threadsTransport->sockets_[conn] = *static_cast<int*>(socket);
        }
        int on = 1;
        setsockopt(*static_cast<int*>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return xmpp_sockopt_cb_keepalive(conn, socket);
    }

    static int stanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata)
    {
        static_cast<XmppTransport*>(userdata)->onStanza(stanza);
        return 1;
    }
};

XmppTransport::XmppTransport(std::string host, std::string domain)
    : host_(host.substr(0, host.rfind(':'))),
      port_(host.rfind(':') == std::string::npos ? 5222 : (unsigned short)std::atoi(host.c_str() + host.rfind(':') + 1)),
      domain_(std::move(domain)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      rooms_(domain_)
{
    rooms_.setRejoinWaits(rejoinWaitsOf(bounds_));
    std::call_once(initialized, [] {
        ignoreBrokenPipes();
        xmpp_initialize();
    });
    thread_ = std::thread([this] { run(); });
}

XmppTransport::~XmppTransport()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    ::close(wakeFd_);
}

void XmppTransport::wake()
{
    uint64_t one = 1;
    // A full counter (never reached) or an interrupted write still leaves the descriptor readable.
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void XmppTransport::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake();
}

void XmppTransport::runOnThread(const std::function<void()>& task)
{
    if (thread_.get_id() == std::this_thread::get_id()) {
        task();
        return;
    }
    std::promise<void> finished;
    post([&] {
        task();
        finished.set_value();
    });
    finished.get_future().wait();
}

void XmppTransport::run()
{
    threadsTransport = this;
    xmpp_log_t log{XmppCallbacks::log, this};
    ctx_ = xmpp_ctx_new(nullptr, &log);
    xmpp_ctx_set_verbosity(ctx_, 1);
    while (true) {
        std::deque<std::function<void()>> tasks;
        bool stopping;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
            stopping = stopping_;
        }
        for (auto& task : tasks)
            task();
        if (stopping && tasks.empty())
            break;
        // What the tasks queued goes out in this turn; what libstrophe's own handlers queue in it
        // (answers, acknowledgements, the log-in's next step) waits for the next, which is asked
        // for at once through the socket's readiness to write.
        queued_ = false;
        {
            std::lock_guard work(libstropheWork());
            xmpp_run_once(ctx_, 0);
        }
        releaseRetired();
        checkDeadlines();
        waitForWork();
    }
    phase_ = Phase::LoggedOut;
    dropConnection();
    endProbe(false);
    forgetSession();
    releaseHeldBack();
    releaseRetired();
    xmpp_ctx_free(ctx_);
    ctx_ = nullptr;
}

void XmppTransport::waitForWork()
{
    std::vector<pollfd> ready{{wakeFd_, POLLIN, 0}};
    std::vector<xmpp_conn_t*> watched;
    bool libraryTimers = false;
    for (xmpp_conn_t* conn : {conn_, probe_, closing_}) {
        auto socket = sockets_.find(conn);
        if (!conn || socket == sockets_.end() || xmpp_conn_is_disconnected(conn))
            continue;
        short events = POLLIN;
        if (xmpp_conn_is_connecting(conn) || queued_ || xmpp_conn_send_queue_len(conn) > 0 || !writable(socket->second))
            events |= POLLOUT;
        ready.push_back({socket->second, events, 0});
        watched.push_back(conn);
        // libstrophe keeps timers of its own (a connection attempt, the handshake's steps, a
        // close) from its connect until the session; none while a session runs.
        libraryTimers |= conn != conn_ || !sessionUp_;
    }
    auto now = Clock::now();
    auto until = nextDeadline();
    if (libraryTimers)
        until = std::min(until, now + kLibraryTimerStep);
    int timeout = -1;
    if (drainTurns_ > 0) {
        --drainTurns_;
        timeout = 0;
    } else if (until != Clock::time_point::max()) {
        // Rounded up: a deadline a fraction of a millisecond away is slept to, not spun to.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration::zero()));
        timeout = int(std::min<std::chrono::milliseconds::rep>(wait.count(), kLongestSleep.count()));
    }
    // Without its wake-up descriptor (the process ran out of them) posted work is looked for often.
    if (wakeFd_ < 0 && (timeout < 0 || timeout > kWithoutWakeUp.count()))
        timeout = int(kWithoutWakeUp.count());
    if (::poll(ready.data(), ready.size(), timeout) <= 0)
        return;
    if (ready[0].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] ssize_t drained = ::read(wakeFd_, &count, sizeof count);
    }
    // libstrophe reads a few kilobytes a turn: the rest of a TLS record it has decrypted shows on no
    // socket, so a secured connection that had something to read gets the turns to take it all.
    for (size_t i = 0; i < watched.size(); ++i) {
        if ((ready[i + 1].revents & POLLIN) && xmpp_conn_is_secured(watched[i]))
            drainTurns_ = kDrainTurns;
    }
}

XmppTransport::Clock::time_point XmppTransport::nextDeadline() const
{
    auto next = Clock::time_point::max();
    auto take = [&next](Clock::time_point at) { next = std::min(next, at); };
    if (probe_)
        take(probeDeadline_);
    if (phase_ == Phase::LoggingIn)
        take(loginDeadline_);
    if (phase_ == Phase::Reconnecting && !conn_ && !probe_)
        take(reconnectAt_);
    if (!unacknowledged_.empty())
        take(unacknowledged_.front().sentAt + bounds_.longestUnacknowledged);
    if (!waitingForRooms_.empty())
        take(waitingForRooms_.front().sentAt + bounds_.longestUnacknowledged);
    if (conn_ && (phase_ == Phase::LoggedIn || phase_ == Phase::Reconnecting)) {
        std::optional<Clock::time_point> waitingSince;
        if (!unacknowledged_.empty() && unacknowledged_.front().sequence != 0)
            waitingSince = unacknowledged_.front().transmittedAt;
        take(liveness_.nextChange(waitingSince));
    }
    take(rooms_.nextExpiry());
    for (const auto& [id, wait] : slotWaits_)
        take(wait.deadline);
    if (!uploadsWaiting_.empty())
        take(uploadsWaiting_.front().deadline);
    return next;
}

void XmppTransport::setDelegate(ImTransportDelegate* delegate)
{
    // Through the thread: once this returns, no earlier delegate call is still to run.
    runOnThread([&] { delegate_ = delegate; });
}

// The app and the device: push goes through the phone's own channel, not the chat server.

void XmppTransport::registerAppKey(const std::string&, const std::string&) {}
void XmppTransport::forwardLaunch(const Value&) {}
void XmppTransport::forwardPushToken(const Data&) {}
void XmppTransport::forwardPushTokenError(const PushRegistrationError&) {}
void XmppTransport::forwardEnterBackground() {}
void XmppTransport::forwardEnterForeground() {}
void XmppTransport::forwardTerminate() {}

// Session

std::string XmppTransport::jidOf(const std::string& account) const
{
    return account.find('@') == std::string::npos ? account + "@" + domain_ : account;
}

void XmppTransport::login(const std::string& account, const std::string& password, Done done)
{
    post([this, account, password, done = std::move(done)] {
        if (phase_ != Phase::LoggedOut) {
            done(ImError{ImError::AlreadyLoggedIn, "already logged in"});
            return;
        }
        if (account.empty() || password.empty()) {
            done(ImError{ImError::InvalidCredentials, "account or password missing"});
            return;
        }
        account_ = account;
        rooms_.setAccount(account);
        requests_.setAccount(jidOf(account));
        password_ = password;
        loginDone_ = done;
        phase_ = Phase::LoggingIn;
        loginDeadline_ = Clock::now() + kLoginTimeout;
        connect();
    });
}

void XmppTransport::connect()
{
    dropConnection();
    if (smState_ && !probe_)
        startProbe();
    else
        openConnection();
}

// libstrophe's resumption state lasts for one connection attempt: one that fails before the server
// answers (a frozen server, a dead link) spends it, and the next would start a session of its own.
// So the state goes to a connection only once a bare stream has shown the server answering.
void XmppTransport::startProbe()
{
    probe_ = newConnection(jidOf(account_));
    probeDeadline_ = Clock::now() + bounds_.answerWait;
    if (xmpp_connect_raw(probe_, host_.c_str(), port_, XmppCallbacks::connection, this) != XMPP_EOK)
        endProbe(false);
}

void XmppTransport::onProbe(bool connected, bool answered)
{
    if (connected && !answered) {
        probeDeadline_ = Clock::now() + bounds_.answerWait;
        xmpp_conn_open_stream_default(probe_);
        return;
    }
    // Not inside the probe's own callback: libstrophe still uses it on the way out.
    post([this, answered] { endProbe(answered); });
}

void XmppTransport::endProbe(bool answered)
{
    if (!probe_)
        return;
    xmpp_conn_t* probe = probe_;
    probe_ = nullptr;
    xmpp_disconnect(probe);
    retired_.push_back(probe);
    if (phase_ != Phase::Reconnecting)
        return;
    if (answered)
        openConnection();
    else
        scheduleReconnection();
}

xmpp_conn_t* XmppTransport::newConnection(const std::string& jid)
{
    // Plain text on loopback. libstrophe runs stream management: it asks for resumption, resumes
    // with the state the last connection left, requests an acknowledgement after each stanza and
    // answers the server's requests; we read the acknowledgements to know what the server took.
    xmpp_conn_t* conn = xmpp_conn_new(ctx_);
    xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_DISABLE_TLS);
    xmpp_conn_set_jid(conn, jid.c_str());
    xmpp_conn_set_sockopt_callback(conn, XmppCallbacks::socketOptions);
    return conn;
}

void XmppTransport::openConnection()
{
    conn_ = newConnection(jidOf(account_) + "/" + kResource);
    xmpp_conn_set_pass(conn_, password_.c_str());
    xmpp_handler_add(conn_, XmppCallbacks::stanza, nullptr, nullptr, nullptr, this);
    resumeTried_ = smState_ && xmpp_conn_set_sm_state(conn_, smState_) == XMPP_EOK;
    if (smState_ && !resumeTried_)
        xmpp_free_sm_state(smState_);
    smState_ = nullptr;  // the connection's now
    socket_ = -1;
    heardFromServer_ = false;
    logInRefused_ = false;
    sessionUp_ = false;
    resumed_ = false;
    streamManagementOffered_ = false;
    handledBeforeFailure_.reset();
    syncing_ = false;
    releaseHeldBack();
    liveness_.restart(Clock::now());
    if (xmpp_connect_client(conn_, host_.c_str(), port_, XmppCallbacks::connection, this) != XMPP_EOK)
        onDisconnected(false, false, false);
}

void XmppTransport::dropConnection()
{
    if (!conn_)
        return;
    xmpp_conn_t* conn = conn_;
    conn_ = nullptr;  // the disconnect event that follows is ours, not a drop
    socket_ = -1;
    xmpp_disconnect(conn);
    keepSession(conn);
    retired_.push_back(conn);
}

void XmppTransport::keepSession(xmpp_conn_t* conn)
{
    // Only a session that is to go on is resumed: after a log-out the next log-in starts anew.
    forgetSession();
    // libstrophe spends the state on a connection that does not resume with it (cut before the
    // server answered, or refused): handed on, it would bind a session of its own that keeps the old
    // session's queue and sends it all again at the next resumption, acknowledged or not.
    if (resumeTried_ && !resumed_)
        return;
    if (phase_ == Phase::LoggedIn || phase_ == Phase::Reconnecting)
        smState_ = xmpp_conn_get_sm_state(conn);
}

void XmppTransport::releaseHeldBack()
{
    for (xmpp_stanza_t* stanza : heldBack_)
        xmpp_stanza_release(stanza);
    heldBack_.clear();
}

void XmppTransport::forgetSession()
{
    if (smState_)
        xmpp_free_sm_state(smState_);
    smState_ = nullptr;
}

void XmppTransport::closeConnection()
{
    // We end our stream and the server answers with the end of its own once it has ended the
    // session: from then on what is sent to the account waits for its next log-in instead of going
    // to a connection on its way out, and what came before the answer is taken in as usual.
    if (conn_ && xmpp_conn_is_connected(conn_)) {
        closing_ = conn_;
        sendRaw("</stream:stream>");
        auto deadline = Clock::now() + kLogoutTimeout;
        while (closing_ && Clock::now() < deadline) {
            std::lock_guard work(libstropheWork());
            xmpp_run_once(ctx_, 5);
        }
        closing_ = nullptr;
    }
    dropConnection();
}

void XmppTransport::releaseRetired()
{
    // Never inside one of the connection's own callbacks: libstrophe still uses it on the way out.
    for (xmpp_conn_t* conn : retired_) {
        sockets_.erase(conn);
        xmpp_conn_release(conn);
    }
    retired_.clear();
}

void XmppTransport::onProgress()
{
    // A slow link is not a dead one: each answer of the server's, during the handshake too, gives
    // the next step its whole wait, however many steps a log-in takes.
    auto now = Clock::now();
    liveness_.heard(now);
    rooms_.heard(now);
    if (phase_ == Phase::LoggingIn)
        loginDeadline_ = now + kLoginTimeout;
}

void XmppTransport::checkDeadlines()
{
    auto now = Clock::now();
    if (probe_ && now >= probeDeadline_)
        endProbe(false);
    if (phase_ == Phase::LoggingIn && now >= loginDeadline_) {
        dropConnection();
        finishLogin(ImError{ImError::ServerUnreachable, "the server did not answer the log-in in time"});
        return;
    }
    if (phase_ == Phase::Reconnecting && !conn_ && !probe_ && now >= reconnectAt_)
        connect();
    failLateOutgoing(now);
    checkLiveness(now);
    rooms_.expire(now, delegate_);
    if (!waitingForRooms_.empty())
        sendWaitingRoomMessages();
    failSlots("the file share gave no upload slot in time", true);
    failWaitingUploads(ImError{ImError::ServerUnreachable, "the messaging server did not come back in time"}, true);
    requests_.expire(now);
}

bool XmppTransport::outOfReachTooLong(Clock::time_point now) const
{
    return now - disconnectedAt_ >= bounds_.longestUnacknowledged;
}

void XmppTransport::setTimeBounds(const TimeBounds& bounds)
{
    post([this, bounds] {
        bounds_ = bounds;
        liveness_.setBounds(bounds);
        rooms_.setRejoinWaits(rejoinWaitsOf(bounds));
    });
}

void XmppTransport::failLateOutgoing(Clock::time_point now)
{
    // In the order sent: the oldest is the first to be late.
    while (!unacknowledged_.empty() && now - unacknowledged_.front().sentAt >= bounds_.longestUnacknowledged) {
        Outgoing late = std::move(unacknowledged_.front());
        unacknowledged_.pop_front();
        std::string id = late.message->id();
        // Written on this session, it may yet be acknowledged (a server that froze and came back).
        if (late.sequence != 0 && lapsed_.size() < kMaxUnacknowledged)
            lapsed_.push_back(std::move(late));
        finishSend(id, ImError{ImError::ServerUnreachable, "the messaging server did not take the message in time"});
    }
    while (!waitingForRooms_.empty() && now - waitingForRooms_.front().sentAt >= bounds_.longestUnacknowledged) {
        std::string id = waitingForRooms_.front().message->id();
        waitingForRooms_.pop_front();
        finishSend(id, ImError{ImError::ServerUnreachable, "the chat room did not take us back in time"});
    }
}

void XmppTransport::checkLiveness(Clock::time_point now)
{
    if (!conn_ || (phase_ != Phase::LoggedIn && phase_ != Phase::Reconnecting))
        return;
    if (liveness_.lost(now)) {
        // Ended under libstrophe, as a dead network would end it: it reports the loss as for any
        // other, and keeps the session's state for the resumption (a connection it closes in order
        // waits for an answer that a frozen server never gives). What waits goes again on the next.
        if (socket_ >= 0) {
            ::shutdown(socket_, SHUT_RDWR);
            socket_ = -1;
            return;
        }
        dropConnection();
        scheduleReconnection();
        return;
    }
    if (phase_ != Phase::LoggedIn)
        return;
    std::optional<Clock::time_point> waitingSince;
    if (!unacknowledged_.empty() && unacknowledged_.front().sequence != 0)
        waitingSince = unacknowledged_.front().transmittedAt;
    switch (liveness_.due(now, waitingSince)) {
    case XmppLiveness::Check::None:
        return;
    // libstrophe counts whatever we write as a stanza once stream management is on, so a bare <r/>
    // of ours would put its count off: a ping brings the acknowledgement (libstrophe asks after it).
    case XmppLiveness::Check::AckRequest:
    case XmppLiveness::Check::Ping:
        sendPing();
        break;
    }
    liveness_.awaitAnswer(now);
}

void XmppTransport::sendPing()
{
    xmpp_stanza_t* ping = xmpp_iq_new(ctx_, "get", XmppRequests::newId().c_str());
    xmpp_stanza_set_to(ping, domain_.c_str());
    adopt(ping, element(ctx_, "ping", kPingNs));
    // Whatever the server sends answers the check (onStanza tells liveness_); the result only ends the request.
    sendRequest(ping, Clock::now() + bounds_.answerWait, [](xmpp_stanza_t*) {});
}

std::vector<std::string> XmppTransport::requestsUnderWay()
{
    std::vector<std::string> ids;
    runOnThread([&] { ids = requests_.idsUnderWay(); });
    return ids;
}

size_t XmppTransport::answersFromOthers()
{
    size_t count = 0;
    runOnThread([&] { count = requests_.answersFromOthers(); });
    return count;
}

void XmppTransport::onConnected()
{
    sessionUp_ = true;
    reconnectPause_ = std::chrono::milliseconds(200);
    liveness_.heard(Clock::now());
    if (resumed_) {
        onResumed();
        return;
    }
    if (resumeTried_) {
        startAfresh();
        return;
    }
    startSession();
    // Nothing counted goes out before the server counts: libstrophe asked for stream management
    // before telling us of the connection, and its answer comes first.
    if (!streamManagementOffered_)
        sendPresence();
    // The log-in is over once the server takes the presence: a server that does not is not there.
    liveness_.awaitAnswer(Clock::now());
}

void XmppTransport::startSession()
{
    // A session of its own: the server counts from zero, knows none of our requests, has no
    // presence of ours. What the last session's server said it handled before it refused to resume
    // has reached it; everything else waiting goes again once the server has our presence.
    // With no count (a server that restarted forgets the session), what went out may or may not
    // have reached it: the archive is asked before any of it goes again.
    std::optional<uint32_t> handled = handledBeforeFailure_;
    handledBeforeFailure_.reset();
    presenceSequence_ = 0;
    bool wentOut = !lapsed_.empty() ||
                   std::any_of(unacknowledged_.begin(), unacknowledged_.end(),
                               [](const Outgoing& outgoing) { return outgoing.sequence != 0; });
    if (handled)
        onAcknowledged(*handled);
    else if (wentOut)
        checkingArchive_ = true;
    lapsed_.clear();
    streamManaged_ = false;
    requests_.clear();
    catchingUp_ = false;
    outbound_ = 0;
    for (Outgoing& outgoing : unacknowledged_)
        outgoing.sequence = 0;
}

void XmppTransport::startAfresh()
{
    startSession();
    // Not inside libstrophe's callback: it still uses the connection on the way out. The state it
    // holds is not kept (keepSession), so the next connection binds with an empty queue.
    post([this, conn = conn_] {
        if (conn_ != conn || phase_ != Phase::Reconnecting)
            return;
        dropConnection();
        openConnection();
    });
}

void XmppTransport::sendPresence()
{
    // The server sends what its offline storage kept for us right after taking the presence, and
    // routes messages to us from then on: the log-in is done when it acknowledges the presence.
    sendCounted(xmpp_presence_new(ctx_));
    presenceSequence_ = outbound_;
    catchingUp_ = true;
    if (!streamManaged_)
        onAcknowledged(outbound_);
}

void XmppTransport::onResumed()
{
    // The same session goes on: presence, rooms and the catch-up under way with it. libstrophe has
    // sent again what the server lacked of what it had written; what it had not written when the
    // connection went, it dropped. A ping tells the two apart: once it is answered and every
    // acknowledgement libstrophe asked for has come (servers order the two either way), the last
    // counts everything the server has up to the ping, and the rest is ours to send again.
    if (phase_ == Phase::Reconnecting)
        phase_ = Phase::LoggedIn;
    syncing_ = true;
    syncPingAnswered_ = false;
    syncRequests_ = 0;
    syncAcknowledgements_ = 0;
    syncHandled_ = 0;
    liveness_.awaitAnswer(Clock::now());
    // Once libstrophe is out of its resumption (it resends from its queue there: a stanza added
    // meanwhile never ends its loop).
    post([this, conn = conn_] {
        if (conn_ == conn && syncing_)
            sendSyncPing();
        // Behind the ping, as everything of ours sent while the resumption is checked.
        if (conn_ == conn && phase_ == Phase::LoggedIn)
            startWaitingUploads();
    });
}

void XmppTransport::sendSyncPing()
{
    xmpp_stanza_t* ping = xmpp_iq_new(ctx_, "get", XmppRequests::newId().c_str());
    xmpp_stanza_set_to(ping, domain_.c_str());
    adopt(ping, element(ctx_, "ping", kPingNs));
    requests_.expect(attribute(ping, "id"), domain_, Clock::now() + bounds_.answerWait,
                     [this](xmpp_stanza_t*) {
                         syncPingAnswered_ = true;
                         trySync();
                     });
    xmpp_send(conn_, ping);
    xmpp_stanza_release(ping);
    ++outbound_;
}

void XmppTransport::trySync()
{
    if (syncing_ && syncPingAnswered_ && syncRequests_ > 0 && syncAcknowledgements_ >= syncRequests_)
        finishSync(syncHandled_);
}

void XmppTransport::finishSync(uint32_t handled)
{
    // `handled` counts the ping: what we numbered below it and the server counted is a prefix of
    // what we sent, and the rest never reached it.
    syncing_ = false;
    uint32_t beforePing = handled - 1;
    onAcknowledged(beforePing);
    lapsed_.clear();
    outbound_ = handled;
    bool presenceLost = presenceSequence_ != 0;
    if (presenceLost)
        sendPresence();
    for (Outgoing& outgoing : unacknowledged_) {
        outgoing.sequence = 0;
        if (phase_ == Phase::LoggedIn && !checkingArchive_)
            transmit(outgoing);
    }
    std::vector<xmpp_stanza_t*> held;
    held.swap(heldBack_);
    for (xmpp_stanza_t* stanza : held)
        sendCounted(stanza);
}

void XmppTransport::onAvailable()
{
    presenceSequence_ = 0;
    bool firstLogin = phase_ == Phase::LoggingIn;
    phase_ = Phase::LoggedIn;
    if (firstLogin)
        finishLogin(std::nullopt);
    // A room forgets us with the connection that joined it.
    XmppRooms::Rejoin rejoin = rooms_.rejoin(ctx_);
    for (xmpp_stanza_t* presence : rejoin.presences)
        sendCounted(presence);
    // Awaited for as long as the connection lasts: the rooms give up by their own clock, and a late
    // answer still takes us back in.
    for (xmpp_stanza_t* question : rejoin.questions)
        sendRequest(question, Clock::time_point::max(), [this](xmpp_stanza_t* iq) { onRejoinAnswer(iq); });
    // After the log-in's completion: the client opens the account's history there. The archive's
    // answer comes after everything offline storage sent.
    beginCatchUp();
    if (!checkingArchive_)
        sendOutgoing();
    startWaitingUploads();
}

void XmppTransport::sendOutgoing()
{
    std::deque<Outgoing> outgoing;
    outgoing.swap(unacknowledged_);
    for (Outgoing& next : outgoing) {
        next.sequence = 0;
        if (waitsForRoom(*next.message))
            waitingForRooms_.push_back(std::move(next));
        else
            transmit(unacknowledged_.emplace_back(std::move(next)));
    }
    sendWaitingRoomMessages();
}

void XmppTransport::onDisconnected(bool conflict, bool notAuthorized, bool streamError)
{
    if (!conn_)
        return;  // a connection we dropped ourselves
    keepSession(conn_);
    retired_.push_back(conn_);
    conn_ = nullptr;
    socket_ = -1;
    if (phase_ == Phase::LoggingIn) {
        if (logInRefused_ || notAuthorized)
            finishLogin(ImError{ImError::InvalidCredentials, "wrong account or password"});
        else if (heardFromServer_)
            finishLogin(ImError{ImError::ServerUnreachable, "the connection closed during the log-in"});
        else
            finishLogin(ImError{ImError::ServerUnreachable, "cannot reach the messaging server at " + host_ + ":" +
                                                                std::to_string(port_)});
        return;
    }
    if (phase_ != Phase::LoggedIn && phase_ != Phase::Reconnecting)
        return;
    if (conflict || notAuthorized) {
        phase_ = Phase::LoggedOut;
        forgetSession();
        checkingArchive_ = false;
        failAllOutgoing(ImError{ImError::NotLoggedIn, "the session ended"});
        failWaitingUploads(ImError{ImError::NotLoggedIn, "the session ended"}, false);
        rooms_.clear(ImError{ImError::NotLoggedIn, "the session ended"});
        if (delegate_)
            delegate_->transportSessionEnded(conflict ? ImTransportDelegate::SessionEnd::LoggedInElsewhere
                                                      : ImTransportDelegate::SessionEnd::AccountRemoved);
        return;
    }
    if (streamError)
        blameStreamError();
    scheduleReconnection();
}

void XmppTransport::scheduleReconnection()
{
    if (phase_ == Phase::LoggedIn) {
        disconnectedAt_ = Clock::now();
        // A slot asked for on the lost connection is asked for again on the next one, which may be
        // a session of its own that knows none of our requests; a late answer to the first is let be.
        for (auto& [id, wait] : slotWaits_)
            uploadsWaiting_.push_back({wait.localFile, std::move(wait.done), disconnectedAt_ + bounds_.longestUnacknowledged});
        slotWaits_.clear();
    }
    phase_ = Phase::Reconnecting;
    reconnectAt_ = Clock::now() + reconnectPause_;
    reconnectPause_ = std::min<std::chrono::milliseconds>(reconnectPause_ * 2, kLongestReconnectPause);
}

void XmppTransport::blameStreamError()
{
    // The server reads in order and acknowledges what it took before it closes: the stanza it closed
    // the stream over is the oldest one it has not acknowledged.
    if (unacknowledged_.empty() || unacknowledged_.front().sequence == 0)
        return;
    if (++unacknowledged_.front().streamErrors < kMaxStreamErrors)
        return;
    std::string id = unacknowledged_.front().message->id();
    unacknowledged_.pop_front();
    finishSend(id, ImError{ImError::SendRefused, "the server closed the connection over the message"});
}

void XmppTransport::finishLogin(std::optional<ImError> error)
{
    Done done = std::move(loginDone_);
    loginDone_ = nullptr;
    if (error) {
        phase_ = Phase::LoggedOut;
        password_.clear();
        failWaitingUploads(*error, false);
    }
    if (done)
        done(error);
    if (error)
        failAllOutgoing(*error);  // what was sent while it was under way
}

void XmppTransport::logout(bool, Done done)
{
    post([this, done = std::move(done)] {
        if (phase_ == Phase::LoggingIn)
            finishLogin(ImError{ImError::NotLoggedIn, "logged out before the log-in finished"});
        phase_ = Phase::LoggedOut;
        forgetSession();
        failAllOutgoing(ImError{ImError::NotLoggedIn, "logged out"});
        checkingArchive_ = false;
        rooms_.clear(ImError{ImError::NotLoggedIn, "logged out"});
        failSlots("logged out", false);
        failWaitingUploads(ImError{ImError::NotLoggedIn, "logged out"}, false);
        closeConnection();
        password_.clear();
        offline_.clear();
        archive_.cancel();
        if (done)
            done(std::nullopt);
    });
}

void XmppTransport::reset()
{
    runOnThread([&] {
        loginDone_ = nullptr;
        phase_ = Phase::LoggedOut;
        unacknowledged_.clear();
        waitingForRooms_.clear();
        lapsed_.clear();
        checkingArchive_ = false;
        slotWaits_.clear();
        uploadsWaiting_.clear();
        requests_.clear();
        dropConnection();
        forgetSession();
        offline_.clear();
        archive_.cancel();
        rooms_.clear(ImError{ImError::NotLoggedIn, "reset"});
        recentIds_.clear();
        recentIdSet_.clear();
        acknowledgedTo_.clear();
        acknowledgedOrder_.clear();
    });
}

// Sending

void XmppTransport::send(std::shared_ptr<const ImMessage> message)
{
    post([this, message] {
        // During the log-in it waits, as during a reconnection, under the same bound.
        if (phase_ == Phase::LoggedOut) {
            finishSend(message->id(), ImError{ImError::NotLoggedIn, "not logged in"});
            return;
        }
        if (message->receiver().empty() || !message->firstBody()) {
            finishSend(message->id(), ImError{ImError::InvalidMessage, "no receiver or no body"});
            return;
        }
        // A server gone for a while may not come back: the person is told, and retries.
        if (phase_ == Phase::Reconnecting && outOfReachTooLong(Clock::now())) {
            finishSend(message->id(), ImError{ImError::ServerUnreachable, "the messaging server is out of reach"});
            return;
        }
        if (unacknowledged_.size() + waitingForRooms_.size() >= kMaxUnacknowledged) {
            finishSend(message->id(), ImError{ImError::SendRefused, "too many messages wait for the server"});
            return;
        }
        if (waitAgain(message->id()))
            return;
        bool room = message->chatType() == ImChat::Room;
        // Sent, it would reach a room we are not in, which refuses it.
        if (room && rooms_.isGivenUp(message->receiver())) {
            finishSend(message->id(), ImError{ImError::ChatroomNotFound, "the chat room has not taken us back"});
            return;
        }
        std::string to = room ? rooms_.jidOf(message->receiver()) : jidOf(message->receiver());
        if (phase_ == Phase::LoggedIn && waitsForRoom(*message)) {
            waitingForRooms_.push_back({.message = message, .to = to, .sentAt = Clock::now()});
            return;
        }
        unacknowledged_.push_back({.message = message, .to = to, .sentAt = Clock::now()});
        if (phase_ == Phase::LoggedIn && !syncing_ && !checkingArchive_)
            transmit(unacknowledged_.back());
    });
}

bool XmppTransport::waitAgain(const std::string& messageId)
{
    // A retry of a message that went out on this session and is still unanswered: the server may
    // hold it already, so it is not sent again but waits for the same acknowledgement (or for the
    // resend that follows a lost connection).
    auto found = std::find_if(lapsed_.begin(), lapsed_.end(),
                              [&](const Outgoing& outgoing) { return outgoing.message->id() == messageId; });
    if (found == lapsed_.end())
        return false;
    Outgoing again = std::move(*found);
    lapsed_.erase(found);
    again.sentAt = Clock::now();
    auto place = std::find_if(unacknowledged_.begin(), unacknowledged_.end(), [&](const Outgoing& outgoing) {
        return outgoing.sequence == 0 || outgoing.sequence > again.sequence;
    });
    unacknowledged_.insert(place, std::move(again));
    return true;
}

void XmppTransport::transmit(Outgoing& outgoing)
{
    const ImMessage& message = *outgoing.message;
    bool room = message.chatType() == ImChat::Room;
    xmpp_stanza_t* stanza = xmpp_message_new(ctx_, room ? "groupchat" : "chat", outgoing.to.c_str(), message.id().c_str());
    xmpp_message_set_body(stanza, fallbackText(message).c_str());
    // The same on every resend, so any receiver (a plain client too) can tell a copy from a message.
    xmpp_stanza_t* origin = element(ctx_, "origin-id", kStanzaIdNs);
    xmpp_stanza_set_attribute(origin, "id", message.id().c_str());
    adopt(stanza, origin);
    xmpp_stanza_t* meta = element(ctx_, "meta", kMessageNs);
    int64_t timestamp = message.timestampMs() ? message.timestampMs() : nowMs();
    xmpp_stanza_set_attribute(meta, "ts", std::to_string(timestamp).c_str());
    adopt(stanza, meta);
    if (message.firstBody()->bodyType() != ImMessageBodyType::Text)
        addTextChild(ctx_, stanza, "bodies", kMessageNs, ImBodyCodec::toWireJson(message.bodies()));
    // A plain client shows the file itself (XEP-0066) rather than only its address in the text.
    if (std::string url = message.firstBody()->remoteUrl(); !url.empty())
        addTextChild(ctx_, adopt(stanza, element(ctx_, "x", kOutOfBandNs)), "url", nullptr, url);
    Value extension = message.extension();
    if (extension.type() == Value::Type::Dictionary)
        addTextChild(ctx_, stanza, "ext", kMessageNs, extension.toJson());
    if (!room) {  // receipts and markers are for two
        adopt(stanza, element(ctx_, "request", kReceiptsNs));
        adopt(stanza, element(ctx_, "markable", kMarkersNs));
    }
    sendCounted(stanza);
    outgoing.sequence = outbound_;
    outgoing.transmittedAt = Clock::now();
    if (!streamManaged_)
        onAcknowledged(outbound_);
}

bool XmppTransport::waitsForRoom(const ImMessage& message) const
{
    return message.chatType() == ImChat::Room && rooms_.isRejoining(message.receiver());
}

void XmppTransport::onRejoinAnswer(xmpp_stanza_t* iq)
{
    if (xmpp_stanza_t* presence = rooms_.onRejoinAnswer(ctx_, iq, delegate_))
        sendCounted(presence);
    sendWaitingRoomMessages();
}

// Once the rooms have said whether they take us back; before, a message would reach a room we are
// not in yet, and one that is gone would be made again by the join.
void XmppTransport::sendWaitingRoomMessages()
{
    if (phase_ != Phase::LoggedIn)
        return;
    std::deque<Outgoing> waiting;
    waiting.swap(waitingForRooms_);
    std::vector<std::shared_ptr<const ImMessage>> failed;
    for (Outgoing& outgoing : waiting) {
        const std::string& roomId = outgoing.message->receiver();
        if (rooms_.isRejoining(roomId))
            waitingForRooms_.push_back(std::move(outgoing));
        else if (rooms_.isIn(roomId))
            transmit(unacknowledged_.emplace_back(std::move(outgoing)));
        else
            failed.push_back(outgoing.message);
    }
    for (const auto& message : failed)
        finishSend(message->id(), ImError{ImError::ChatroomNotFound, rooms_.isGivenUp(message->receiver())
                                                                          ? "the chat room has not taken us back"
                                                                          : "no longer in the chat room"});
}

void XmppTransport::sendCounted(xmpp_stanza_t* stanza)
{
    if (syncing_) {
        // Behind the resumption's ping, so that its acknowledgement counts nothing of ours after it.
        heldBack_.push_back(stanza);
        return;
    }
    if (conn_)
        xmpp_send(conn_, stanza);
    xmpp_stanza_release(stanza);
    ++outbound_;
}

void XmppTransport::sendRaw(const std::string& xml)
{
    if (conn_)
        xmpp_send_raw(conn_, xml.data(), xml.size());
}

void XmppTransport::onAcknowledged(uint32_t handled)
{
    if (presenceSequence_ != 0 && handled >= presenceSequence_)
        onAvailable();
    // Failed for want of an answer, and taken after all: the app shows it sent.
    while (!lapsed_.empty() && lapsed_.front().sequence <= handled) {
        std::string id = lapsed_.front().message->id();
        lapsed_.pop_front();
        finishSend(id, std::nullopt);
    }
    while (!unacknowledged_.empty()) {
        Outgoing& front = unacknowledged_.front();
        if (front.sequence == 0 || front.sequence > handled)
            break;
        std::string id = front.message->id();
        // A room answers for itself, before the acknowledgement; a person's server may bounce later.
        if (front.message->chatType() != ImChat::Room)
            rememberAcknowledged(id, front.to);
        unacknowledged_.pop_front();
        finishSend(id, std::nullopt);
    }
}

void XmppTransport::rememberAcknowledged(const std::string& messageId, const std::string& to)
{
    if (!acknowledgedTo_.insert_or_assign(messageId, to).second)
        return;
    acknowledgedOrder_.push_back(messageId);
    if (acknowledgedOrder_.size() > kRememberedAcknowledged) {
        acknowledgedTo_.erase(acknowledgedOrder_.front());
        acknowledgedOrder_.pop_front();
    }
}

bool XmppTransport::answersFor(const std::string& from, const std::string& to)
{
    // The address the message went to, or the server of that address (which answers for an account
    // that is not there); never anyone else who learnt or guessed the id.
    std::string bare = from.substr(0, from.find('/'));
    std::string domain = to.substr(to.find('@') == std::string::npos ? 0 : to.find('@') + 1);
    return !bare.empty() && (bare == to || bare == domain);
}

void XmppTransport::onMessageError(xmpp_stanza_t* stanza)
{
    std::string id = attribute(stanza, "id");
    std::string from = attribute(stanza, "from");
    auto found = std::find_if(unacknowledged_.begin(), unacknowledged_.end(),
                              [&](const Outgoing& outgoing) { return outgoing.message->id() == id; });
    if (found != unacknowledged_.end()) {
        if (!answersFor(from, found->to))
            return;
        unacknowledged_.erase(found);
    } else {
        auto acknowledged = acknowledgedTo_.find(id);
        if (acknowledged == acknowledgedTo_.end() || !answersFor(from, acknowledged->second))
            return;
        acknowledgedTo_.erase(acknowledged);  // its order entry goes with time
    }
    xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(stanza, "error");
    long code = std::strtol(attribute(child(error, "refused", kMessageNs), "code").c_str(), nullptr, 10);
    if (error && child(error, "policy-violation", kStanzasNs))
        finishSend(id, ImError{ImError::ForbiddenWords, "the server refused the message's words"});
    else if (code > 0 && code <= 99999)
        finishSend(id, ImError{int(code), "the server refused the message"});
    else
        finishSend(id, ImError{ImError::SendRefused, "the server refused the message"});
}

void XmppTransport::finishSend(const std::string& messageId, std::optional<ImError> error)
{
    if (delegate_)
        delegate_->transportSendFinished(messageId, std::move(error));
}

void XmppTransport::failAllOutgoing(const ImError& error)
{
    std::deque<Outgoing> failed;
    failed.swap(unacknowledged_);
    for (Outgoing& outgoing : waitingForRooms_)
        failed.push_back(std::move(outgoing));
    waitingForRooms_.clear();
    for (const Outgoing& outgoing : failed)
        finishSend(outgoing.message->id(), error);
}

void XmppTransport::sendReceipt(const ImReceipt& receipt)
{
    post([this, receipt] {
        if (phase_ != Phase::LoggedIn)
            return;
        bool read = receipt.kind == ImReceiptKind::Read;
        sendMarker(receipt.conversationId, read ? "displayed" : "received", read ? kMarkersNs : kReceiptsNs,
                   receipt.messageId);
    });
}

void XmppTransport::sendMarker(const std::string& to, const char* name, const char* ns, const std::string& messageId)
{
    std::string id = "marker-" + std::to_string(nextNumber_++);
    xmpp_stanza_t* stanza = xmpp_message_new(ctx_, "chat", jidOf(to).c_str(), id.c_str());
    xmpp_stanza_t* marker = element(ctx_, name, ns);
    xmpp_stanza_set_attribute(marker, "id", messageId.c_str());
    adopt(stanza, marker);
    // The catch-up reads messages only; a marker for an account that is away still waits in offline storage.
    adopt(stanza, element(ctx_, "no-store", kHintsNs));
    sendCounted(stanza);
}

// Receiving

void XmppTransport::onStanza(xmpp_stanza_t* stanza)
{
    const char* name = xmpp_stanza_get_name(stanza);
    const char* ns = xmpp_stanza_get_ns(stanza);
    if (!name)
        return;
    std::string tag = name;
    liveness_.heard(Clock::now());
    if (ns && std::string(ns) == XMPP_NS_SM) {
        // libstrophe answers the server's requests (<r/>) itself.
        if (tag == "enabled" || tag == "failed") {
            // A server that refuses stream management (failed): taking the stanza is all it can tell
            // us. The presence waits for libstrophe's own handler to take the answer, so that it
            // counts the presence as the server does.
            streamManaged_ = tag == "enabled";
            post([this, conn = conn_] {
                if (conn_ == conn && presenceSequence_ == 0 && phase_ != Phase::LoggedOut)
                    sendPresence();
            });
        } else if (tag == "a") {
            std::optional<uint32_t> handled = count(attribute(stanza, "h"));
            if (!handled)
                return;
            if (!syncing_) {
                onAcknowledged(*handled);
                return;
            }
            ++syncAcknowledgements_;
            syncHandled_ = std::max(syncHandled_, *handled);
            trySync();
        }
        return;
    }
    if (tag != "message" && tag != "iq" && tag != "presence")
        return;
    if (tag == "iq") {
        onIq(stanza);
        return;
    }
    if (tag == "message")
        onMessage(stanza);
    if (tag == "presence")
        onPresence(stanza);
}

void XmppTransport::onPresence(xmpp_stanza_t* presence)
{
    if (xmpp_stanza_t* again = rooms_.onPresence(ctx_, presence, delegate_))
        sendCounted(again);
    if (!waitingForRooms_.empty())
        sendWaitingRoomMessages();
}

void XmppTransport::onIq(xmpp_stanza_t* iq)
{
    std::string type = attribute(iq, "type");
    if (type == "result" || type == "error")
        requests_.take(iq);
    else if (XmppIqAnswers::isRequest(iq))
        answerRequest(iq);
}

void XmppTransport::answerRequest(xmpp_stanza_t* iq)
{
    // The server (on its own behalf or the account's) and the account's other devices are no strangers.
    std::string from = attribute(iq, "from");
    std::string bare = from.substr(0, from.find('/'));
    bool ours = from.empty() || from == domain_ || bare == jidOf(account_);
    bool mayKnowOfUs = ours || !delegate_ || delegate_->transportAnswersTo(accountOf(from));
    sendCounted(XmppIqAnswers::answer(ctx_, iq, mayKnowOfUs));
}

void XmppTransport::sendRequest(xmpp_stanza_t* request, Clock::time_point deadline, XmppRequests::OnAnswer onAnswer)
{
    requests_.expect(attribute(request, "id"), attribute(request, "to"), deadline, std::move(onAnswer));
    sendCounted(request);
}

void XmppTransport::catchUp()
{
    post([this] {
        // What was handed over is no longer held: the history takes it again (it drops what it holds).
        recentIds_.clear();
        recentIdSet_.clear();
        if (phase_ != Phase::LoggedIn)
            return;  // the log-in's own catch-up reads the history as it then stands
        // One under way began from where the old history stood: it ends here, its answers unread.
        archive_.cancel();
        beginCatchUp();
    });
}

void XmppTransport::beginCatchUp()
{
    std::optional<std::string> position = delegate_ ? delegate_->transportArchivePosition() : std::nullopt;
    std::optional<int64_t> newestHeld = delegate_ ? delegate_->transportNewestReceived() : std::nullopt;
    archiveFloors_.clear();
    sendArchiveQuery(archive_.begin(ctx_, position, newestHeld));
}

void XmppTransport::sendArchiveQuery(xmpp_stanza_t* query)
{
    // No deadline of its own: the catch-up lasts as long as the connection that asked.
    sendRequest(query, Clock::time_point::max(), [this](xmpp_stanza_t* iq) {
        if (archive_.isAnswer(iq))
            onArchivePage(iq);
    });
}

void XmppTransport::onArchivePage(xmpp_stanza_t* iq)
{
    if (xmpp_stanza_t* next = archive_.next(ctx_, iq)) {
        sendArchiveQuery(next);
        return;
    }
    catchingUp_ = false;
    XmppArchive::Round round = archive_.takeRound();
    std::vector<std::shared_ptr<ImMessage>> offline = placeInArchiveOrder(std::move(round.messages), !round.more);
    // The history may change a message's id as it stores it.
    std::vector<std::pair<std::string, std::string>> handedOver;
    for (const auto& message : offline)
        handedOver.emplace_back(message->sender(), message->id());
    if (!offline.empty() && delegate_ && !delegate_->transportReceivedMessages(std::move(offline), true)) {
        // The history could not keep one of them: the position stays before the round, and the next
        // catch-up (a log-in or reconnection, or one asked for) reads it again, the history
        // dropping what it holds.
        for (const auto& [sender, id] : handedOver)
            forget(sender, id);
        finishArchiveCheck();
        return;
    }
    // Only now that the round's messages are stored does the next catch-up begin after them.
    if (round.position && delegate_)
        delegate_->transportArchivePositionReached(*round.position);
    if (round.more)
        sendArchiveQuery(archive_.resume(ctx_));
    else
        finishArchiveCheck();
}

void XmppTransport::finishArchiveCheck()
{
    // The user's own messages the archive holds are settled (placeInArchiveOrder); the rest never
    // reached the server. An archive that cannot be read tells nothing: they go rather than wait for good.
    if (!checkingArchive_)
        return;
    checkingArchive_ = false;
    if (phase_ == Phase::LoggedIn && !syncing_)
        sendOutgoing();
}

void XmppTransport::settleArchived(const std::string& messageId)
{
    // The server holds the user's message: sent, whatever the row says (its acknowledgement was
    // lost with a connection or a crash), and one waiting to go again stays here.
    auto same = [&](const Outgoing& outgoing) { return outgoing.message->id() == messageId; };
    std::erase_if(unacknowledged_, same);
    std::erase_if(lapsed_, same);
    finishSend(messageId, std::nullopt);
}

std::vector<std::shared_ptr<ImMessage>> XmppTransport::placeInArchiveOrder(std::vector<std::shared_ptr<ImMessage>> archived,
                                                                           bool lastRound)
{
    // What offline storage sent overlaps the archive; each message is handed over once, in the
    // archive's place and with the archive's stamp (offline storage stamps a message when it took
    // it, which may be later than its archive neighbours' stamps).
    std::map<std::string, std::shared_ptr<ImMessage>> offlineByKey;
    for (auto& message : offline_)
        offlineByKey.emplace(keyOf(message->sender(), message->id()), std::move(message));
    offline_.clear();
    // The archive's stamps are the server's (Prosody's to the second), what the history holds was
    // stamped as it came: within a conversation a message never sorts before one the server
    // archived before it, whatever the two clocks say.
    std::vector<std::shared_ptr<ImMessage>> batch;
    for (auto& message : archived) {
        int64_t& floor = archiveFloors_[message->conversationId()];
        if (std::optional<int64_t> held = delegate_ ? delegate_->transportHeldTime(*message) : std::nullopt) {
            floor = std::max(floor, *held);
            if (message->sender() == account_)
                settleArchived(message->id());
            continue;
        }
        auto fromOffline = offlineByKey.extract(keyOf(message->sender(), message->id()));
        if (fromOffline)
            message->setReceiptRequested(fromOffline.mapped()->receiptRequested());  // delivered, not only archived
        else if (!remember(message->sender(), message->id()))
            continue;  // handed over already (the history could not keep it) or twice in the archive
        message->setTimestampMs(std::max(message->timestampMs(), floor));
        floor = message->timestampMs();
        batch.push_back(std::move(message));
    }
    // The rest of what offline storage sent lies in a later round, or in no archive at all.
    for (auto& [key, message] : offlineByKey) {
        if (lastRound)
            batch.push_back(std::move(message));
        else
            offline_.push_back(std::move(message));
    }
    std::stable_sort(batch.begin(), batch.end(),
                     [](const auto& a, const auto& b) { return a->timestampMs() < b->timestampMs(); });
    return batch;
}

void XmppTransport::onMessage(xmpp_stanza_t* stanza)
{
    if (attribute(stanza, "type") == "error") {
        onMessageError(stanza);
        return;
    }
    if (attribute(stanza, "type") == "groupchat") {
        onRoomMessage(stanza);
        return;
    }
    std::string archiveStamp;
    if (xmpp_stanza_t* archived = archive_.archivedMessage(stanza, jidOf(account_), archiveStamp)) {
        onArchivedMessage(archived, archiveStamp);
        return;
    }
    std::string sender = accountOf(attribute(stanza, "from"));
    if (sender.empty())
        return;  // from the server itself

    // A mark may travel with a message of its own: the mark counts, and so does the message.
    xmpp_stanza_t* received = child(stanza, "received", kReceiptsNs);
    if (received && delegate_)
        delegate_->transportReceivedReceipt({ImReceiptKind::Delivered, attribute(received, "id"), sender, sender, nowMs()});
    xmpp_stanza_t* displayed = child(stanza, "displayed", kMarkersNs);
    if (displayed && delegate_)
        delegate_->transportReceivedReceipt({ImReceiptKind::Read, attribute(displayed, "id"), sender, sender, nowMs()});
    if (!xmpp_stanza_get_child_by_name(stanza, "body"))
        return;

    std::string id = attribute(stanza, "id");
    if (id.empty())
        id = "xmpp-" + std::to_string(nowMs()) + "-" + std::to_string(nextNumber_++);
    // A copy sent again keeps its origin-id, whatever stanza id a client gives the resend.
    std::string origin = attribute(child(stanza, "origin-id", kStanzaIdNs), "id");
    if (!remember(sender, origin.empty() || origin.size() > kMaxIdBytes ? id : origin))
        return;  // sent again after a dropped connection: already here

    xmpp_stanza_t* delay = child(stanza, "delay", kDelayNs);
    auto message = readChat(stanza, id, sender, attribute(delay, "stamp"));
    // The chat service answers it, or not, depending on who asks.
    message->setReceiptRequested(child(stanza, "request", kReceiptsNs) != nullptr);
    // Kept by the server while we were away, and still before the end of the catch-up.
    if (delay && catchingUp_) {
        offline_.push_back(message);
        return;
    }
    if (delegate_)
        delegate_->transportReceivedMessages({message}, false);
}

void XmppTransport::onArchivedMessage(xmpp_stanza_t* stanza, const std::string& archiveStamp)
{
    // A bare receipt or marker has no body: nothing to keep.
    std::string sender = accountOf(attribute(stanza, "from"));
    std::string id = attribute(stanza, "id");
    if (sender.empty() || id.empty() || !xmpp_stanza_get_child_by_name(stanza, "body"))
        return;
    // Our own words too, from this device or another one of the account's: the history drops those
    // it holds, and takes back those it never had or lost (a history begun anew after damage).
    bool own = sender == account_;
    std::string peer = own ? accountOf(attribute(stanza, "to")) : sender;
    if (peer.empty())
        return;
    // Even one seen before: what the history holds places the rest (placeInArchiveOrder).
    auto message = readChat(stanza, id, sender, archiveStamp);
    if (own) {
        message->setReceiver(peer);
        message->setConversationId(peer);
        message->setReadLocally(true);
    }
    archive_.add(message);
}

void XmppTransport::onRoomMessage(xmpp_stanza_t* stanza)
{
    // From "room@service/speaker"; the room's own notices have no speaker, our own words come back.
    std::string from = attribute(stanza, "from");
    std::string roomId = rooms_.roomOf(from);
    size_t slash = from.find('/');
    std::string speaker = slash == std::string::npos ? "" : from.substr(slash + 1);
    std::string id = attribute(stanza, "id");
    if (!rooms_.isIn(roomId) || speaker.empty() || speaker == rooms_.nicknameIn(roomId) || id.empty() ||
        !xmpp_stanza_get_child_by_name(stanza, "body") || !remember(roomId + "/" + speaker, id))
        return;
    // The speaker is its address in the room; the member behind it is the account the room says,
    // when it says one, never what the nickname claims.
    std::string occupant = rooms_.jidOf(roomId) + "/" + speaker;
    auto message = readChat(stanza, id, occupant, attribute(child(stanza, "delay", kDelayNs), "stamp"));
    message->setConversationId(roomId);
    message->setReceiver(roomId);
    message->setChatType(ImChat::Room);
    std::string realJid = rooms_.realJidOf(roomId, speaker);
    std::string member = realJid.empty() ? "" : accountOf(realJid);
    message->setGroupSender(member.empty() ? occupant : member);
    if (delegate_)
        delegate_->transportReceivedMessages({message}, false);
}

std::shared_ptr<ImMessage> XmppTransport::readChat(xmpp_stanza_t* stanza, const std::string& id,
                                                   const std::string& sender, const std::string& serverStamp)
{
    auto message = std::make_shared<ImMessage>();
    message->setId(id);
    message->setSender(sender);
    message->setReceiver(account_);
    message->setConversationId(sender);
    message->setChatType(ImChat::Single);
    std::string bodies = textOf(ctx_, child(stanza, "bodies", kMessageNs));
    if (!bodies.empty() && bodies.size() <= kMaxJsonBytes)
        message->setBodies(ImBodyCodec::fromWireJson(bodies));
    if (message->bodies().empty())
        message->setBodies({std::make_shared<ImTextBody>(textOf(ctx_, xmpp_stanza_get_child_by_name(stanza, "body")))});
    message->setMarkable(child(stanza, "markable", kMarkersNs) != nullptr);
    std::string extension = textOf(ctx_, child(stanza, "ext", kMessageNs));
    if (!extension.empty() && extension.size() <= kMaxJsonBytes) {
        Value value = Value::fromJson(extension);
        if (value.type() == Value::Type::Dictionary)
            message->setExtension(value);
    }
    // The sender's time, unless it is later than the server's (or, live, ours) beyond a small skew:
    // a peer's future date would sort its message after everything, for good.
    // A stamp that does not read (or lies before 1970) says nothing: the message counts as arriving now.
    int64_t arrival = XmppDateTime::parse(serverStamp).value_or(0);
    if (arrival <= 0)
        arrival = nowMs();
    int64_t timestamp = std::strtoll(attribute(child(stanza, "meta", kMessageNs), "ts").c_str(), nullptr, 10);
    if (timestamp <= 0 || timestamp > arrival + kClockSkewMs)
        timestamp = arrival;
    message->setTimestampMs(timestamp);
    message->setDelivery(ImDeliveryState::Delivered);
    return message;
}

std::string XmppTransport::accountOf(const std::string& jid) const
{
    auto take = [this](char* part) {
        std::string text = part ? part : "";
        if (part)
            xmpp_free(ctx_, part);
        return text;
    };
    std::string node = take(xmpp_jid_node(ctx_, jid.c_str()));
    std::string domain = take(xmpp_jid_domain(ctx_, jid.c_str()));
    if (node.empty() || domain == domain_)
        return node;
    // An account of another server is not ours of the same name: "corvel_customerservice" there is
    // a stranger, so it keeps its whole address (to which jidOf sends back as it is).
    return node + "@" + domain;
}

std::string XmppTransport::keyOf(const std::string& sender, const std::string& messageId)
{
    // One sender's id: another sender may use the same one for a message of its own.
    return sender + '\n' + messageId;
}

bool XmppTransport::remember(const std::string& sender, const std::string& messageId)
{
    std::string key = keyOf(sender, messageId);
    if (!recentIdSet_.insert(key).second)
        return false;
    recentIds_.push_back(key);
    if (recentIds_.size() > kRememberedIds) {
        recentIdSet_.erase(recentIds_.front());
        recentIds_.pop_front();
    }
    return true;
}

void XmppTransport::forget(const std::string& sender, const std::string& messageId)
{
    std::string key = keyOf(sender, messageId);
    if (recentIdSet_.erase(key))
        recentIds_.erase(std::find(recentIds_.begin(), recentIds_.end(), key));
}

// Files

void XmppTransport::upload(const std::string& localFile, Uploaded done)
{
    // The file share's answers come on its thread; completions run on ours.
    Uploaded onThisThread = [this, done = std::move(done)](std::string url, std::optional<ImError> error) {
        post([done, url = std::move(url), error = std::move(error)] { done(url, error); });
    };
    post([this, localFile, onThisThread] {
        if (phase_ == Phase::LoggedIn) {
            requestSlot(localFile, onThisThread);
            return;
        }
        // A file waits for the connection being made as a text does, within the same bound.
        if (phase_ == Phase::LoggedOut) {
            onThisThread({}, ImError{ImError::NotLoggedIn, "not logged in"});
            return;
        }
        auto now = Clock::now();
        if (phase_ == Phase::Reconnecting && outOfReachTooLong(now)) {
            onThisThread({}, ImError{ImError::ServerUnreachable, "the messaging server is out of reach"});
            return;
        }
        if (uploadsWaiting_.size() >= kMaxUnacknowledged) {
            onThisThread({}, ImError{ImError::SendRefused, "too many files wait for the server"});
            return;
        }
        uploadsWaiting_.push_back({localFile, onThisThread, now + bounds_.longestUnacknowledged});
    });
}

void XmppTransport::requestSlot(const std::string& localFile, Uploaded done)
{
    std::string id = XmppRequests::newId();
    xmpp_stanza_t* request = XmppFileShare::slotRequest(ctx_, id, XmppFileShare::serviceFor(domain_), localFile);
    if (!request) {
        done({}, ImError{ImError::AttachmentFailed, "cannot read " + localFile});
        return;
    }
    auto deadline = Clock::now() + kSlotTimeout;
    slotWaits_[id] = {localFile, std::move(done), deadline};
    sendRequest(request, deadline, [this](xmpp_stanza_t* iq) { onSlot(iq); });
}

void XmppTransport::startWaitingUploads()
{
    std::deque<SlotWait> waiting;
    waiting.swap(uploadsWaiting_);
    for (SlotWait& wait : waiting)
        requestSlot(wait.localFile, std::move(wait.done));
}

void XmppTransport::failWaitingUploads(const ImError& error, bool expiredOnly)
{
    auto now = Clock::now();
    while (!uploadsWaiting_.empty() && (!expiredOnly || uploadsWaiting_.front().deadline <= now)) {
        Uploaded done = std::move(uploadsWaiting_.front().done);
        uploadsWaiting_.pop_front();
        done({}, error);
    }
}

void XmppTransport::onSlot(xmpp_stanza_t* iq)
{
    auto found = slotWaits_.find(attribute(iq, "id"));
    if (found == slotWaits_.end())
        return;  // given up on already
    SlotWait wait = std::move(found->second);
    slotWaits_.erase(found);
    std::optional<XmppFileShare::Slot> slot = XmppFileShare::readSlot(iq);
    if (!slot) {
        wait.done({}, ImError{ImError::AttachmentFailed, "the file share refused " + wait.localFile});
        return;
    }
    fileShare_.put(std::move(*slot), wait.localFile, wait.done);
}

void XmppTransport::failSlots(const std::string& why, bool expiredOnly)
{
    auto now = Clock::now();
    for (auto it = slotWaits_.begin(); it != slotWaits_.end();) {
        if (expiredOnly && it->second.deadline > now) {
            ++it;
            continue;
        }
        Uploaded done = std::move(it->second.done);
        it = slotWaits_.erase(it);
        done({}, ImError{ImError::AttachmentFailed, why});
    }
}

void XmppTransport::download(const std::string& remoteUrl, const std::string& localFile, size_t maxBytes, Done done)
{
    fileShare_.get(remoteUrl, localFile, maxBytes, [this, done = std::move(done)](std::optional<ImError> error) {
        post([done, error = std::move(error)] { done(error); });
    });
}

// Rooms

void XmppTransport::joinChatroom(const std::string& roomId, Joined done)
{
    post([this, roomId, done = std::move(done)] {
        if (phase_ != Phase::LoggedIn) {
            done(ImChatroom{roomId, ""}, ImError{ImError::NotLoggedIn, "not logged in"});
            return;
        }
        xmpp_stanza_t* presence = rooms_.join(ctx_, roomId, done);
        if (!presence)
            return;
        sendRequest(rooms_.infoRequest(ctx_, roomId), Clock::now() + XmppRooms::kAnswerTimeout,
                    [this](xmpp_stanza_t* iq) { rooms_.onInfo(iq); });
        sendCounted(presence);
    });
}

void XmppTransport::leaveChatroom(const std::string& roomId, Done done)
{
    roomRequest(std::move(done), false,
                [this, roomId](Done done) { return rooms_.leave(ctx_, roomId, std::move(done)); });
}

void XmppTransport::kickFromChatroom(const std::string& roomId, const std::string& nickname, Done done)
{
    roomRequest(std::move(done), true, [this, roomId, nickname](Done done) {
        return rooms_.kick(ctx_, roomId, nickname, std::move(done));
    });
}

void XmppTransport::destroyChatroom(const std::string& roomId, const std::string& reason, Done done)
{
    roomRequest(std::move(done), true, [this, roomId, reason](Done done) {
        return rooms_.destroy(ctx_, roomId, reason, std::move(done));
    });
}

void XmppTransport::roomRequest(Done done, bool moderation, std::function<xmpp_stanza_t*(Done done)> make)
{
    post([this, done = std::move(done), moderation, make = std::move(make)] {
        if (phase_ != Phase::LoggedIn) {
            done(ImError{ImError::NotLoggedIn, "not logged in"});
            return;
        }
        xmpp_stanza_t* stanza = make(done);
        if (!stanza)
            return;
        if (!moderation) {
            sendCounted(stanza);
            return;
        }
        sendRequest(stanza, Clock::now() + XmppRooms::kAnswerTimeout,
                    [this](xmpp_stanza_t* iq) { rooms_.onModerationAnswer(iq); });
    });
}
