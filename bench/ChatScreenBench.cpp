// The chat screen over a history of 1k and 100k messages with the concierge:
//  - opening: from a new screen to its first page on screen (the 20 newest messages in the table's
//    rows, the table reloaded and scrolled), the history read and the rows built on the screen's queue;
//  - paging: 50 older pages (49 for 1k) with the pull-down, one after the other, each until its rows
//    are in the table; "per_page" is the time per page;
//  - incoming: one concierge message after another into a chat that shows 1k, 10k or 100k messages,
//    each until its row is in the table.
// The goal is a time flat in the history's size: a page is one range scan of the history's index.
// Building the history is not measured (one transaction of raw inserts in the store's own schema).

#include "chat/screen/ChatViewController.h"
#include "core/base/AppConfig.h"
#include "core/store/UserInfoModel.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImHistoryStore.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ScriptedImTransport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string kConcierge(AppConfig::conciergeAccount);
const char* const kTraveller = "traveller";
constexpr int64_t kFirstTime = 1700000000000;

// A data folder of its own with the traveller's history of `count` concierge messages, one every
// 3 seconds, and the traveller logged in; removed when done.
class ChatHistory {
public:
    explicit ChatHistory(int64_t count)
    {
        folder_ = (std::filesystem::temp_directory_path() / "corvel-chat-bench-XXXXXX").string();
        if (!mkdtemp(folder_.data())) {
            folder_.clear();
            return;
        }
        DataFolder::set(folder_);
        UserDefaults::resetStandard();
        std::string account = folder_ + "/im/" + kTraveller;
        std::filesystem::create_directories(account);
        fill(account + "/history.sqlite", count);
        ImClient::shared().reset();
        ImClient::shared().chatService().loginAsync(kTraveller, "secret", {});
        RunLoop::main().spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); });
    }
    ~ChatHistory()
    {
        ImClient::shared().reset();
        RunLoop::main().runUntilIdle();
        UserDefaults::resetStandard();
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    bool ready() const { return !folder_.empty() && ImClient::shared().chatService().isLoggedIn(); }

private:
    static void fill(const std::string& path, int64_t count)
    {
        ImHistoryStore::open(path);  // the store's schema
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::string peer = "INSERT OR IGNORE INTO conversations (peer, chat_type) VALUES ('" + kConcierge + "', 0)";
        sqlite3_exec(db, peer.c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO messages (id, conversation, chat_type, sender, receiver, group_sender,"
                           " timestamp_ms, encrypted, delivery, read_locally, read_acknowledged,"
                           " deliver_acknowledged, extension, bodies, body_text)"
                           " VALUES (?1, ?2, 0, ?2, ?3, '', ?4, 0, 2, 1, 1, 1, ?5, '', ?6)",
                           -1, &insert, nullptr);
        for (int64_t i = 0; i < count; ++i) {
            std::string id = "m" + std::to_string(i);
            std::string text = "您好，这是第 " + std::to_string(i) + " 条消息 [:D]";
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, kConcierge.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, kTraveller, -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 4, kFirstTime + i * 3000);
            sqlite3_bind_text(insert, 5, R"({"weichat":{"agent":{"userNickname":"小柯"}}})", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::string folder_;
};

// A new screen with its view loaded, once its first page is in the table.
std::shared_ptr<ChatViewController> openedScreen()
{
    UserInfoModel sender;
    sender.setImAccount(kTraveller);
    auto screen = ChatViewController::initWithChatter(kConcierge, sender, Value("行前"));
    screen->view();
    RunLoop::main().spinUntil([&] { return screen->messages().size() == 20; });
    return screen;
}

// Lets the screen go on the main thread, with what its queue still holds done.
void release(std::shared_ptr<ChatViewController>& screen)
{
    screen->messageQueue().sync([] {});
    RunLoop::main().runUntilIdle();
    screen.reset();
    RunLoop::main().runUntilIdle();
}

void BM_OpenChatScreen(benchmark::State& state)
{
    ChatHistory history(state.range(0));
    if (!history.ready()) {
        state.SkipWithError("no history");
        return;
    }
    for (auto _ : state) {
        auto screen = openedScreen();
        benchmark::DoNotOptimize(screen->dataSource().size());
        state.PauseTiming();
        release(screen);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenChatScreen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PageOlderPages(benchmark::State& state)
{
    // 50 pages, or as many as the history holds beyond the first.
    const int pages = int(std::min<int64_t>(50, (state.range(0) - 20) / 20));
    ChatHistory history(state.range(0));
    if (!history.ready()) {
        state.SkipWithError("no history");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = openedScreen();
        state.ResumeTiming();
        for (int page = 1; page <= pages; ++page) {
            size_t wanted = size_t(20 + page * 20);
            screen->onRefresh(screen->slimeView().get());
            RunLoop::main().spinUntil([&] { return screen->messages().size() == wanted; });
        }
        state.PauseTiming();
        if (screen->messages().size() != size_t(20 + pages * 20))
            state.SkipWithError("a page did not come");
        release(screen);
        state.ResumeTiming();
    }
    state.counters["per_page"] =
        benchmark::Counter(double(state.iterations() * pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageOlderPages)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Incoming messages into an open chat that already shows `rows` messages: each iteration is one
// concierge text from the server to its row at the bottom of the table (stored in the history,
// announced to the screen, its row built and put in the table). The goal is a cost per message that
// stays the same whatever the chat holds.
void BM_IncomingIntoOpenChat(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    ChatHistory history(rows);
    if (!history.ready()) {
        state.SkipWithError("no history");
        return;
    }
    auto screen = openedScreen();
    // The chat's own road for a batch that came while away: it reloads its newest messages, here all.
    ChatViewController::MessageList batch(size_t(rows), screen->messages().front());
    screen->onOfflineMessages(batch);
    RunLoop::main().spinUntil([&] { return screen->messages().size() == size_t(rows); }, std::chrono::seconds(600));
    if (screen->messages().size() != size_t(rows)) {
        state.SkipWithError("the chat did not fill");
        return;
    }
    int sent = 0;
    for (auto _ : state) {
        size_t before = screen->dataSource().size();
        auto message = std::make_shared<ImMessage>();
        message->setSender(kConcierge);
        message->setBodies({std::make_shared<ImTextBody>("第 " + std::to_string(++sent) + " 条新消息 [:D]")});
        ScriptedImTransport::shared()->receiveMessage(message);
        RunLoop::main().spinUntil([&] { return screen->dataSource().size() > before; });
    }
    state.counters["rows"] = double(rows);
    release(screen);
}
BENCHMARK(BM_IncomingIntoOpenChat)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
