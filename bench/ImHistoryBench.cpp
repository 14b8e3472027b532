// The message history: a page of 20 from the newest end and from the middle of one conversation of
// 1k, 100k and 1M messages (there, before a shown row's time and arrival, as the chat pages), through
// ImConversation::loadEarlier, against a bare prepared SQLite query on the same table in the same
// run; and storing an incoming message durably, one transaction per message.

#include "BenchFolder.h"

#include "platform/im/ImConversation.h"
#include "platform/im/ImHistoryStore.h"
#include "platform/im/ImTextBody.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <map>
#include <string>

namespace {

const std::string kPeer = "corvel_customerservice";
constexpr int64_t kFirstTime = 1700000000000;
constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();

// The benchmark's histories (the 1M-row one is hundreds of megabytes), gone at the program's end.
const std::string& folder()
{
    static const BenchFolder made("im-history-bench");
    return made.path();
}

// A history of `count` messages, one every 3 seconds, with another conversation's messages between
// them, written in one transaction (building it is not what is measured). The schema is the store's.
std::string historyOf(int64_t count)
{
    static std::map<int64_t, std::string> built;
    if (auto found = built.find(count); found != built.end())
        return found->second;
    std::string path = folder() + "/history-" + std::to_string(count) + ".sqlite";
    ImHistoryStore::open(path);  // creates the schema

    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO messages (id, conversation, chat_type, sender, receiver, group_sender, timestamp_ms,"
                       " encrypted, delivery, read_locally, read_acknowledged, deliver_acknowledged, extension, bodies,"
                       " body_text) VALUES (?1, ?2, 0, ?2, 'traveller', '', ?3, 0, 2, 1, 1, 1, ?4, '', ?5)",
                       -1, &insert, nullptr);
    for (int64_t i = 0; i < count; ++i) {
        bool other = i % 10 == 9;
        std::string id = "m" + std::to_string(i);
        std::string peer = other ? "guide" : kPeer;
        std::string text = "您好，这是第 " + std::to_string(i) + " 条消息 [:D]";
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, peer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, kFirstTime + i * 3000);
        sqlite3_bind_text(insert, 4, R"({"weichat":{"agent":{"userNickname":"小王"}}})", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return built[count] = path;
}

// A message of the conversation half way through the history (every tenth is another's).
std::string middleId(int64_t count)
{
    return "m" + std::to_string(count / 2 / 10 * 10);
}

void BM_PageOurs(benchmark::State& state)
{
    int64_t count = state.range(0);
    bool middle = state.range(1) != 0;
    auto store = ImHistoryStore::open(historyOf(count)).store;
    ImConversation conversation(kPeer, 0, store, std::string());
    // From the middle, the cursor is a shown row's (time, arrival), as the chat pages older.
    std::shared_ptr<ImMessage> oldestShown = middle ? store->message(middleId(count)) : nullptr;
    for (auto _ : state) {
        auto page = oldestShown ? conversation.loadEarlier(20, *oldestShown) : conversation.loadEarlier(20, kNewest);
        if (page.size() != 20)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

// The same rows read by one prepared statement, columns read as they lie, no objects made.
void BM_PageBareQuery(benchmark::State& state)
{
    int64_t count = state.range(0);
    bool middle = state.range(1) != 0;
    sqlite3* db = nullptr;
    sqlite3_open_v2(historyOf(count).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v3(db,
                       "SELECT id, conversation, chat_type, sender, receiver, group_sender, timestamp_ms, encrypted,"
                       " delivery, read_locally, read_acknowledged, deliver_acknowledged, extension, bodies, body_text"
                       " FROM messages WHERE conversation = ?1 AND (timestamp_ms, seq) < (?2, ?3)"
                       " ORDER BY timestamp_ms DESC, seq DESC LIMIT 20",
                       -1, SQLITE_PREPARE_PERSISTENT, &page, nullptr);
    int64_t index = count / 2 / 10 * 10;
    int64_t beforeMs = middle ? kFirstTime + index * 3000 : kNewest;
    int64_t beforeSeq = middle ? index + 1 : 0;  // the rows were inserted in order: seq is index + 1
    for (auto _ : state) {
        sqlite3_bind_text(page, 1, kPeer.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(page, 2, beforeMs);
        sqlite3_bind_int64(page, 3, beforeSeq);
        int rows = 0;
        while (sqlite3_step(page) == SQLITE_ROW) {
            for (int column = 0; column < 15; ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(page, column));
            ++rows;
        }
        sqlite3_reset(page);
        if (rows != 20)
            state.SkipWithError("short page");
    }
    sqlite3_finalize(page);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * 20);
}

void pageArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"messages", "middle"});
    for (int64_t count : {1000, 100000, 1000000})
        for (int64_t middle : {0, 1})
            benchmark->Args({count, middle});
}

BENCHMARK(BM_PageOurs)->Apply(pageArguments);
BENCHMARK(BM_PageBareQuery)->Apply(pageArguments);

// One received message as the client stores it: committed before the call returns.
void BM_StoreIncomingMessage(benchmark::State& state)
{
    std::string path = folder() + "/incoming.sqlite";
    std::filesystem::remove(path);
    auto store = ImHistoryStore::open(path).store;
    int64_t number = 0;
    for (auto _ : state) {
        ImMessage message("traveller", {std::make_shared<ImTextBody>("您好，请问有什么可以帮您？")});
        message.setId("in-" + std::to_string(number));
        message.setSender(kPeer);
        message.setConversationId(kPeer);
        message.setTimestampMs(kFirstTime + number++);
        message.setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", "小王"}})}}));
        if (store->insert(message) != ImHistoryStore::InsertResult::Inserted)
            state.SkipWithError("not stored");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreIncomingMessage)->UseRealTime();

}  // namespace
