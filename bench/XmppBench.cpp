// Messaging through the local Prosody: the round trip from a send to the server's acknowledgement
// and from a send to the concierge's reply (median and 99th percentile in the counters); one hop of
// a message in the app's own shape from a bare sender into the transport, against the same hop into
// a bare libstrophe receiver on a thread of its own; and a burst of 1,000 texts from one account to
// another, which must all arrive, in order and none twice, against a bare libstrophe pair sending
// the same stanzas on the same server in the same run; and what a logged-in transport with nothing
// to do costs the process (its threads' wake-ups and its processor time a second), against a bare
// libstrophe connection idling in libstrophe's own loop. Every run's messages carry ids of their own,
// so that what a log-in's catch-up hands back from an earlier run (a repetition) counts for nothing.

#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"
#include "service/im/XmppConcierge.h"

#include <benchmark/benchmark.h>
#include <strophe.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <memory>
#include <set>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kBurst = 1000;
constexpr auto kPatience = std::chrono::seconds(30);

// One Prosody for the whole run (nobody logs in as "sink": what is sent there waits on the server), with every account the benchmarks use.
ProsodyServer& server()
{
    static ProsodyServer* prosody = [] {
        std::string folder = std::filesystem::temp_directory_path() / ("xmpp-bench-" + std::to_string(getpid()));
        auto* started = new ProsodyServer(folder);
        for (const char* account : {"alice", "bob", "sink", "bare_sender", "bare_receiver", ProsodyServer::kConciergeAccount})
            started->createAccount(account, "secret");
        if (auto error = started->start())
            fprintf(stderr, "%s\n", error->c_str());
        std::atexit([] {
            server().stop();
            std::filesystem::remove_all(server().folder());
        });
        return started;
    }();
    return *prosody;
}

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A prefix no earlier run of the program, nor an earlier repetition in it, gave its ids.
std::string runPrefix(const char* what)
{
    static int runs = 0;
    return std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + "-";
}

// Counts what a transport reports and lets the benchmark wait for it.
class WaitingDelegate : public ImTransportDelegate {
public:
    bool transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool) override
    {
        std::lock_guard lock(mutex_);
        for (const auto& message : messages) {
            receivedIds_.push_back(message->id());
            // A reply is a message the sender wrote since the count began, each id once: the
            // log-in's catch-up hands back the replies of earlier runs.
            if (message->sender() == replier_ && message->timestampMs() >= repliesSince_)
                replyIds_.insert(message->id());
        }
        changed_.notify_all();
        return true;
    }
    void transportSendFinished(const std::string&, std::optional<ImError>) override
    {
        std::lock_guard lock(mutex_);
        ++acknowledged_;
        changed_.notify_all();
    }
    void transportReceivedReceipt(const ImReceipt&) override {}
    void transportChatroomOccupant(const ImChatroom&, const std::string&, bool) override {}
    void transportRemovedFromChatroom(const ImChatroom&, ImChatroomRemovalReason) override {}
    void transportGroupLeft(const ImGroup&, ImGroupLeaveReason) override {}
    void transportGroupUpdated(const ImGroup&) override {}
    void transportSessionEnded(SessionEnd) override {}

    bool waitForAcknowledged(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return acknowledged_ >= count; });
    }
    // Until the ids received that start with `prefix` number `count`.
    bool waitForReceived(const std::string& prefix, size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return idsStartingWith(prefix).size() >= count; });
    }
    bool waitForId(const std::string& id)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] {
            return std::find(receivedIds_.rbegin(), receivedIds_.rend(), id) != receivedIds_.rend();
        });
    }
    // In the order received.
    std::vector<std::string> receivedIds(const std::string& prefix)
    {
        std::lock_guard lock(mutex_);
        return idsStartingWith(prefix);
    }
    void countRepliesFrom(const std::string& sender)
    {
        std::lock_guard lock(mutex_);
        replier_ = sender;
        repliesSince_ = nowMs();
        replyIds_.clear();
    }
    bool waitForReplies(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return replyIds_.size() >= count; });
    }
    size_t replies()
    {
        std::lock_guard lock(mutex_);
        return replyIds_.size();
    }

private:
    std::vector<std::string> idsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& id : receivedIds_) {
            if (id.starts_with(prefix))
                found.push_back(id);
        }
        return found;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t acknowledged_ = 0;
    std::vector<std::string> receivedIds_;
    std::string replier_;
    int64_t repliesSince_ = 0;
    std::set<std::string> replyIds_;
};

struct Client {
    explicit Client(const std::string& account)
    {
        transport->setDelegate(&delegate);
        std::promise<std::optional<ImError>> answer;
        transport->login(account, "secret", [&](std::optional<ImError> error) { answer.set_value(error); });
        loggedIn = !answer.get_future().get();
    }
    ~Client() { transport->setDelegate(nullptr); }

    void send(const std::string& id, const std::string& to, const std::string& text)
    {
        auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
        message->setId(id);
        transport->send(std::move(message));
    }

    WaitingDelegate delegate;
    std::shared_ptr<XmppTransport> transport = std::make_shared<XmppTransport>(server().host(), ProsodyServer::kDomain);
    bool loggedIn = false;
};

void reportPercentiles(benchmark::State& state, std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
}

// Sends one message at a time from `client` to `to` and waits for `answered(n)` after the n-th.
void measureRoundTrips(benchmark::State& state, Client& client, const std::string& to,
                       const std::function<bool(size_t)>& answered)
{
    if (!client.loggedIn)
        return state.SkipWithError("cannot log in");
    std::vector<double> latencies;
    std::string prefix = runPrefix("trip");
    size_t sent = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        client.send(prefix + std::to_string(sent), to, "在吗？");
        if (!answered(++sent))
            return state.SkipWithError("no answer");
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, latencies);
}

void BM_SendToServerAcknowledgement(benchmark::State& state)
{
    Client alice("alice");
    measureRoundTrips(state, alice, "sink", [&](size_t sent) { return alice.delegate.waitForAcknowledged(sent); });
}
BENCHMARK(BM_SendToServerAcknowledgement)->Unit(benchmark::kMillisecond)->Iterations(300);

// The concierge logs in once for the whole program: at each log-in it answers what the archive
// hands it back, which would reach the traveller as replies to nothing sent in that run.
XmppConcierge* concierge()
{
    static std::unique_ptr<XmppConcierge> made = [] {
        auto started = std::make_unique<XmppConcierge>(server());
        if (started->login(ProsodyServer::kConciergeAccount, "secret"))
            return std::unique_ptr<XmppConcierge>();
        started->setAutomaticReply("收到", {"小柯", "/agents/first.png"});
        return started;
    }();
    return made.get();
}

void BM_SendToConciergeReply(benchmark::State& state)
{
    if (!concierge())
        return state.SkipWithError("the concierge cannot log in");
    Client alice("alice");
    alice.delegate.countRepliesFrom(ProsodyServer::kConciergeAccount);
    measureRoundTrips(state, alice, ProsodyServer::kConciergeAccount,
                      [&](size_t sent) { return alice.delegate.waitForReplies(sent); });
    if (alice.delegate.replies() != size_t(state.iterations()))
        state.SkipWithError("the concierge replied more often than it was written to");
}
BENCHMARK(BM_SendToConciergeReply)->Unit(benchmark::kMillisecond)->Iterations(300);

// A message as the app writes one: its text, origin-id, time, extension, and the asks for a receipt
// and a read mark.
xmpp_stanza_t* appMessage(xmpp_ctx_t* ctx, const std::string& to, const std::string& id, const std::string& text)
{
    xmpp_stanza_t* stanza = xmpp_message_new(ctx, "chat", to.c_str(), id.c_str());
    xmpp_message_set_body(stanza, text.c_str());
    auto add = [&](const char* name, const char* ns) {
        xmpp_stanza_t* element = xmpp_stanza_new(ctx);
        xmpp_stanza_set_name(element, name);
        xmpp_stanza_set_ns(element, ns);
        xmpp_stanza_add_child(stanza, element);
        xmpp_stanza_release(element);
        return element;
    };
    xmpp_stanza_set_attribute(add("origin-id", "urn:xmpp:sid:0"), "id", id.c_str());
    xmpp_stanza_set_attribute(add("meta", "urn:corvel:message"), "ts", std::to_string(nowMs()).c_str());
    xmpp_stanza_t* extension = add("ext", "urn:corvel:message");
    xmpp_stanza_t* json = xmpp_stanza_new(ctx);
    xmpp_stanza_set_text(json, R"({"weichat":{"agent":{"userNickname":"小柯","avatar":"/agents/first.png"}}})");
    xmpp_stanza_add_child(extension, json);
    xmpp_stanza_release(json);
    add("request", "urn:xmpp:receipts");
    add("markable", "urn:xmpp:chat-markers:0");
    return stanza;
}

void BM_BurstThroughTransport(benchmark::State& state)
{
    Client alice("alice");
    Client bob("bob");
    if (!alice.loggedIn || !bob.loggedIn)
        return state.SkipWithError("cannot log in");
    for (auto _ : state) {
        std::string prefix = runPrefix("burst");
        std::vector<std::string> expected;
        for (int i = 0; i < kBurst; ++i) {
            expected.push_back(prefix + std::to_string(i));
            alice.send(expected.back(), "bob", "message " + std::to_string(i));
        }
        if (!bob.delegate.waitForReceived(prefix, kBurst))
            return state.SkipWithError("not every message arrived");
        if (bob.delegate.receivedIds(prefix) != expected)
            return state.SkipWithError("messages arrived out of order or twice");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_BurstThroughTransport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Bare libstrophe connections on one context, whose message handler records the ids of the
// messages with a body.
struct BareConnections {
    BareConnections()
    {
        xmpp_initialize();
        ctx = xmpp_ctx_new(nullptr, nullptr);
    }
    ~BareConnections()
    {
        for (xmpp_conn_t* conn : conns)
            xmpp_disconnect(conn);
        runUntil([&] {
            return std::all_of(conns.begin(), conns.end(), [](xmpp_conn_t* conn) { return xmpp_conn_is_disconnected(conn); });
        });
        for (xmpp_conn_t* conn : conns)
            xmpp_conn_release(conn);
        xmpp_ctx_free(ctx);
    }
    BareConnections(const BareConnections&) = delete;
    BareConnections& operator=(const BareConnections&) = delete;

    static void connected(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* userdata)
    {
        if (event == XMPP_CONN_CONNECT)
            ++static_cast<BareConnections*>(userdata)->connections;
    }
    static int message(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata)
    {
        auto* self = static_cast<BareConnections*>(userdata);
        if (xmpp_stanza_get_child_by_name(stanza, "body")) {
            std::lock_guard lock(self->mutex);
            self->receivedIds.push_back(xmpp_stanza_get_id(stanza) ? xmpp_stanza_get_id(stanza) : "");
            self->received.notify_all();
        }
        return 1;
    }

    // As the transport does: without it a stanza waits behind the server's delayed acknowledgement of
    // the small write before it (the last acknowledgement request), tens of milliseconds.
    static int noDelay(xmpp_conn_t*, void* socket)
    {
        int on = 1;
        return setsockopt(*static_cast<int*>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    xmpp_conn_t* open(const char* account)
    {
        xmpp_conn_t* conn = xmpp_conn_new(ctx);
        xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_DISABLE_TLS);
        xmpp_conn_set_sockopt_callback(conn, noDelay);
        xmpp_conn_set_jid(conn, (std::string(account) + "@" + ProsodyServer::kDomain + "/bare").c_str());
        xmpp_conn_set_pass(conn, "secret");
        xmpp_handler_add(conn, message, nullptr, "message", nullptr, this);
        xmpp_connect_client(conn, "127.0.0.1", (unsigned short)server().port(), connected, this);
        conns.push_back(conn);
        return conn;
    }
    // Opens the connections and waits for their sessions; the receiving ones say they are available.
    bool openAll(const std::vector<const char*>& senders, const std::vector<const char*>& receivers)
    {
        for (const char* account : senders)
            open(account);
        for (const char* account : receivers)
            open(account);
        if (!runUntil([&] { return connections == int(conns.size()); }))
            return false;
        for (size_t i = senders.size(); i < conns.size(); ++i) {
            xmpp_stanza_t* presence = xmpp_presence_new(ctx);
            xmpp_send(conns[i], presence);
            xmpp_stanza_release(presence);
        }
        xmpp_run_once(ctx, 0);
        return true;
    }

    bool runUntil(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            xmpp_run_once(ctx, 1);
        }
        return true;
    }
    size_t countStartingWith(const std::string& prefix)
    {
        std::lock_guard lock(mutex);
        return std::count_if(receivedIds.begin(), receivedIds.end(),
                             [&](const std::string& id) { return id.starts_with(prefix); });
    }

    xmpp_ctx_t* ctx = nullptr;
    std::vector<xmpp_conn_t*> conns;
    int connections = 0;
    std::mutex mutex;
    std::condition_variable received;
    std::vector<std::string> receivedIds;
};

// The reference for the burst: a bare sender and receiver on one thread, the same stanzas.
void BM_BurstThroughBareLibstrophe(benchmark::State& state)
{
    BareConnections pair;
    if (!pair.openAll({"bare_sender"}, {"bare_receiver"}))
        return state.SkipWithError("cannot log in");
    xmpp_conn_t* sender = pair.conns[0];
    std::string to = std::string("bare_receiver@") + ProsodyServer::kDomain;
    for (auto _ : state) {
        std::string prefix = runPrefix("bare-burst");
        for (int i = 0; i < kBurst; ++i) {
            xmpp_stanza_t* stanza = appMessage(pair.ctx, to, prefix + std::to_string(i), "message " + std::to_string(i));
            xmpp_send(sender, stanza);
            xmpp_stanza_release(stanza);
        }
        if (!pair.runUntil([&] { return pair.countStartingWith(prefix) >= size_t(kBurst); }))
            return state.SkipWithError("not every message arrived");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_BurstThroughBareLibstrophe)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One message at a time from a bare sender on the benchmark's thread, through Prosody, to a
// receiver that sleeps on its socket on a thread of its own; `arrived(id)` waits for it there.
void measureHops(benchmark::State& state, BareConnections& sending, const std::string& to,
                 const std::function<bool(const std::string&)>& arrived)
{
    xmpp_conn_t* sender = sending.conns[0];
    std::string prefix = runPrefix("hop");
    std::vector<double> latencies;
    size_t sent = 0;
    for (auto _ : state) {
        std::string id = prefix + std::to_string(sent++);
        xmpp_stanza_t* stanza = appMessage(sending.ctx, to, id, "在吗？");
        auto start = std::chrono::steady_clock::now();
        xmpp_send(sender, stanza);
        xmpp_run_once(sending.ctx, 0);  // writes it
        if (!arrived(id))
            return state.SkipWithError("the message did not arrive");
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        xmpp_stanza_release(stanza);
        xmpp_run_once(sending.ctx, 0);  // takes the server's acknowledgements
    }
    reportPercentiles(state, latencies);
}

void BM_OneHopIntoTransport(benchmark::State& state)
{
    BareConnections sending;
    Client bob("bob");
    if (!sending.openAll({"bare_sender"}, {}) || !bob.loggedIn)
        return state.SkipWithError("cannot log in");
    measureHops(state, sending, std::string("bob@") + ProsodyServer::kDomain,
                [&](const std::string& id) { return bob.delegate.waitForId(id); });
}
BENCHMARK(BM_OneHopIntoTransport)->Unit(benchmark::kMillisecond)->Iterations(300);

// The reference: the receiving end is bare libstrophe, sleeping in its own loop on its socket.
void BM_OneHopIntoBareLibstrophe(benchmark::State& state)
{
    BareConnections sending;
    BareConnections receiving;
    if (!sending.openAll({"bare_sender"}, {}) || !receiving.openAll({}, {"bare_receiver"}))
        return state.SkipWithError("cannot log in");
    std::atomic<bool> done = false;
    std::thread loop([&] {
        while (!done)
            xmpp_run_once(receiving.ctx, 50);
    });
    measureHops(state, sending, std::string("bare_receiver@") + ProsodyServer::kDomain, [&](const std::string& id) {
        std::unique_lock lock(receiving.mutex);
        return receiving.received.wait_for(lock, kPatience, [&] {
            return std::find(receiving.receivedIds.rbegin(), receiving.receivedIds.rend(), id) != receiving.receivedIds.rend();
        });
    });
    done = true;
    loop.join();
}
BENCHMARK(BM_OneHopIntoBareLibstrophe)->Unit(benchmark::kMillisecond)->Iterations(300);

// What the whole process has done so far: its threads' context switches (each a wake-up) and its
// processor time.
struct ProcessActivity {
    long long switches = 0;
    double cpuSeconds = 0;
};

ProcessActivity processActivity()
{
    ProcessActivity activity;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                activity.switches += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    activity.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return activity;
}

// Each iteration watches the process for a second in which nothing happens (the benchmark's own
// thread sleeps through it, one wake-up).
void measureIdle(benchmark::State& state)
{
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the log-in's catch-up settles
    double wakeups = 0;
    double cpu = 0;
    for (auto _ : state) {
        ProcessActivity before = processActivity();
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ProcessActivity after = processActivity();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wakeups += double(after.switches - before.switches) / seconds;
        cpu += (after.cpuSeconds - before.cpuSeconds) / seconds * 100;
    }
    state.counters["wakeups_per_s"] = wakeups / double(state.iterations());
    state.counters["cpu_percent"] = cpu / double(state.iterations());
}

void BM_IdleLoggedInTransport(benchmark::State& state)
{
    Client bob("bob");
    if (!bob.loggedIn)
        return state.SkipWithError("cannot log in");
    measureIdle(state);
}
BENCHMARK(BM_IdleLoggedInTransport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reference: libstrophe's own loop waits at most a second at a time, as xmpp_run does.
void BM_IdleBareLibstrophe(benchmark::State& state)
{
    BareConnections idle;
    if (!idle.openAll({}, {"bare_receiver"}))
        return state.SkipWithError("cannot log in");
    std::atomic<bool> done = false;
    std::thread loop([&] {
        while (!done)
            xmpp_run_once(idle.ctx, 1000);
    });
    measureIdle(state);
    done = true;
    loop.join();
}
BENCHMARK(BM_IdleBareLibstrophe)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
