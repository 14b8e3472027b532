// Messaging through the local Prosody: the round trip from a send to the server's acknowledgement
// and from a send to the concierge's reply (median and 99th percentile in the counters), and a
// burst of 1,000 texts from one account to another, which must all arrive, in order and none twice,
// against a bare libstrophe sender and receiver on the same server in the same run.

#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"
#include "service/im/XmppConcierge.h"

#include <benchmark/benchmark.h>
#include <strophe.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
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

// Counts what a transport reports and lets the benchmark wait for it.
class WaitingDelegate : public ImTransportDelegate {
public:
    bool transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool) override
    {
        std::lock_guard lock(mutex_);
        for (const auto& message : messages)
            receivedIds_.push_back(message->id());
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
    bool waitForReceived(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return receivedIds_.size() >= count; });
    }
    std::vector<std::string> receivedIds()
    {
        std::lock_guard lock(mutex_);
        return receivedIds_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        acknowledged_ = 0;
        receivedIds_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t acknowledged_ = 0;
    std::vector<std::string> receivedIds_;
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
    size_t sent = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        client.send("trip-" + std::to_string(sent), to, "在吗？");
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

void BM_SendToConciergeReply(benchmark::State& state)
{
    XmppConcierge concierge(server());
    if (concierge.login(ProsodyServer::kConciergeAccount, "secret"))
        return state.SkipWithError("the concierge cannot log in");
    concierge.setAutomaticReply("收到", {"小柯", "/agents/first.png"});
    Client alice("alice");
    measureRoundTrips(state, alice, ProsodyServer::kConciergeAccount,
                      [&](size_t sent) { return alice.delegate.waitForReceived(sent); });
}
BENCHMARK(BM_SendToConciergeReply)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_BurstThroughTransport(benchmark::State& state)
{
    Client alice("alice");
    Client bob("bob");
    if (!alice.loggedIn || !bob.loggedIn)
        return state.SkipWithError("cannot log in");
    int round = 0;
    for (auto _ : state) {
        bob.delegate.clear();
        std::vector<std::string> expected;
        for (int i = 0; i < kBurst; ++i) {
            expected.push_back("burst-" + std::to_string(round) + "-" + std::to_string(i));
            alice.send(expected.back(), "bob", "message " + std::to_string(i));
        }
        if (!bob.delegate.waitForReceived(kBurst))
            return state.SkipWithError("not every message arrived");
        if (bob.delegate.receivedIds() != expected)
            return state.SkipWithError("messages arrived out of order or twice");
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_BurstThroughTransport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The reference: two bare libstrophe connections on one thread, the receiver counting bodies.
struct BarePair {
    static void connected(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* userdata)
    {
        if (event == XMPP_CONN_CONNECT)
            ++static_cast<BarePair*>(userdata)->connections;
    }
    static int message(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata)
    {
        if (xmpp_stanza_get_child_by_name(stanza, "body"))
            ++static_cast<BarePair*>(userdata)->received;
        return 1;
    }

    xmpp_conn_t* open(const char* account)
    {
        xmpp_conn_t* conn = xmpp_conn_new(ctx);
        xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_DISABLE_TLS);
        xmpp_conn_set_jid(conn, (std::string(account) + "@" + ProsodyServer::kDomain + "/bare").c_str());
        xmpp_conn_set_pass(conn, "secret");
        xmpp_handler_add(conn, message, nullptr, "message", nullptr, this);
        xmpp_connect_client(conn, "127.0.0.1", (unsigned short)server().port(), connected, this);
        return conn;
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

    xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
    int connections = 0;
    int received = 0;
};

void BM_BurstThroughBareLibstrophe(benchmark::State& state)
{
    xmpp_initialize();
    BarePair pair;
    xmpp_conn_t* sender = pair.open("bare_sender");
    xmpp_conn_t* receiver = pair.open("bare_receiver");
    if (!pair.runUntil([&] { return pair.connections == 2; }))
        return state.SkipWithError("cannot log in");
    xmpp_stanza_t* presence = xmpp_presence_new(pair.ctx);
    xmpp_send(receiver, presence);
    xmpp_stanza_release(presence);
    std::string to = std::string("bare_receiver@") + ProsodyServer::kDomain;
    for (auto _ : state) {
        pair.received = 0;
        for (int i = 0; i < kBurst; ++i) {
            xmpp_stanza_t* stanza = xmpp_message_new(pair.ctx, "chat", to.c_str(), ("bare-" + std::to_string(i)).c_str());
            xmpp_message_set_body(stanza, ("message " + std::to_string(i)).c_str());
            xmpp_send(sender, stanza);
            xmpp_stanza_release(stanza);
        }
        if (!pair.runUntil([&] { return pair.received >= kBurst; }))
            return state.SkipWithError("not every message arrived");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    xmpp_disconnect(sender);
    xmpp_disconnect(receiver);
    pair.runUntil([&] { return xmpp_conn_is_disconnected(sender) && xmpp_conn_is_disconnected(receiver); });
    xmpp_conn_release(sender);
    xmpp_conn_release(receiver);
    xmpp_ctx_free(pair.ctx);
}
BENCHMARK(BM_BurstThroughBareLibstrophe)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
