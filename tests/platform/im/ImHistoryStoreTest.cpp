/*
 * Tests for ImHistoryStore, a SQLite-backed message history, and for ImConversation, which pages,
 * marks and deletes one peer's messages through a shared store. Helpers build text messages sent
 * to the user by a peer, read files whole, and find the copies a store sets aside as unreadable.
 * The fixture gives each test a fresh temporary folder with a store file in it. Most tests close a
 * store by letting it go out of scope, then reopen the same file to check what was really written.
 */
#include "platform/im/ImConversation.h"
#include "platform/im/ImHistoryStore.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImTextBody.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace {

// Used as the "before" bound of a page to mean no upper limit: every stored timestamp is strictly
// less than it, so the page starts at the newest message.
constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();

// Builds a single-chat message with one text body. The peer id is both sender and conversation,
// and the constructor's first argument, the user's own id, reads back as the receiver (see the
// round-trip test). The body text comes from the id, so the messages also differ in content.
std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& conversation, int64_t timestampMs)
{
    auto message = std::make_shared<ImMessage>("me", std::vector<std::shared_ptr<ImMessageBody>>{
                                                         std::make_shared<ImTextBody>("text " + id)});
    message->setId(id);
    message->setSender(conversation);
    message->setConversationId(conversation);
    message->setTimestampMs(timestampMs);
    return message;
}

// Reduces a page to its ids in the order given, so whole pages compare with one EXPECT_EQ.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<ImMessage>>& messages)
{
    std::vector<std::string> ids;
    for (const auto& message : messages)
        ids.push_back(message->id());
    return ids;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes exact, because damaged files are compared byte for byte with the
    // copy the store set aside. A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The databases kept aside as damaged for `file` in `folder` (without their WAL files).
std::vector<std::string> setAside(const std::string& folder, const std::string& file)
{
    std::vector<std::string> aside;
    // Only the top level of the folder is scanned, the level where the tests put their store
    // files.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename();
        // WAL and shared-memory companions carry the same prefix. Dropping them leaves one entry
        // per database kept aside, so tests can expect a count of exactly one.
        if (name.starts_with(file + ".unreadable-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            aside.push_back(entry.path());
    }
    return aside;
}

class ImHistoryStoreTest : public ::testing::Test {
protected:
    // An empty argument means the fixture's own file. Every open made through here expects no
    // error; the description is streamed only when the check fails, which is when an error is set.
    std::shared_ptr<ImHistoryStore> openStore(const std::string& file = {})
    {
        ImHistoryStore::Opened opened = ImHistoryStore::open(file.empty() ? path : file);
        EXPECT_FALSE(opened.error) << opened.error->description;
        return opened.store;
    }

    TempDataFolder dataFolder;
    // Built from dataFolder, so dataFolder must be declared, and therefore initialised, first.
    std::string path = dataFolder.path() + "/history.sqlite";
};

TEST_F(ImHistoryStoreTest, PagesAreAtMostCountStrictlyOlderOldestFirstWithTiesInArrivalOrder)
{
    // The insertion order e, a, c, b, d differs from both id order and time order. Among the three
    // messages at 200, the expected order c, b, d can therefore only come from arrival.
    auto store = openStore();
    // Stored out of time order: arrival, not the id, orders messages of the same millisecond.
    for (auto [id, time] : std::vector<std::pair<std::string, int64_t>>{
             {"e", 300}, {"a", 100}, {"c", 200}, {"b", 200}, {"d", 200}})
        ASSERT_EQ(store->insert(*textMessage(id, "anna", time)), ImHistoryStore::InsertResult::Inserted);
    // This message belongs to another peer and is timed at 150, between the first two of this
    // conversation, so it would show up if pages leaked across conversations.
    store->insert(*textMessage("other", "bob", 150));
    ImConversation conversation("anna", ImChat::Single, store, std::string());

    struct Case {
        int64_t count;
        int64_t before;
        std::vector<std::string> ids;
    };
    // Each page holds the newest count messages strictly before the bound, returned oldest first.
    // For count 2 before 300, the older messages are a, c, b, d and the newest two are b, d. For
    // count 3 before 201 the page is c, b, d. A zero or negative count gives an empty page, not an
    // error.
    const std::vector<Case> cases = {
        {20, kNewest, {"a", "c", "b", "d", "e"}},
        {2, kNewest, {"d", "e"}},
        {2, 300, {"b", "d"}},  // strictly older: the message at 300 is not in it
        {3, 201, {"c", "b", "d"}},
        {3, 200, {"a"}},  // a page boundary inside a millisecond still returns only older ones
        {1, 100, {}},
        {0, kNewest, {}},
        {-5, kNewest, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(conversation.loadEarlier(c.count, c.before)), c.ids) << c.count << " before " << c.before;

    // A peer with no stored messages gives an empty page and a null lastMessage.
    EXPECT_TRUE(ImConversation("nobody", ImChat::Single, store, std::string()).loadEarlier(20, kNewest).empty());
    // lastMessage is the newest by time, here the message at 300, even though it was stored first.
    EXPECT_EQ(conversation.lastMessage()->id(), "e");
    EXPECT_EQ(ImConversation("nobody", ImChat::Single, store, std::string()).lastMessage(), nullptr);
}

TEST_F(ImHistoryStoreTest, APageIsOneRangeScanOfThePageIndex)
{
    // The plan text must name the messages_page index and must not contain TEMP B-TREE, which in
    // SQLite's query plans marks a sort into a temporary tree. The order must come from the index
    // scan alone.
    std::string plan = openStore()->pageQueryPlan();
    EXPECT_NE(plan.find("messages_page"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "no sorting after the scan:\n" << plan;
}

TEST_F(ImHistoryStoreTest, EveryFieldSurvivesARestartAndDuplicatesAreKeptOnce)
{
    {
        auto store = openStore();
        // The timestamp carries milliseconds and is checked exactly after the reopen.
        auto message = textMessage("m1", "room1", 1700000000123);
        message->setChatType(ImChat::Room);
        message->setGroupSender("carl");
        message->setEncrypted(true);
        ImAttachment picture;
        picture.remoteUrl = "http://files/p.jpg";
        picture.mediaSize = {640, 480};
        picture.thumbnailStatus = ImDownloadStatus::Failed;
        picture.downloadStatus = ImDownloadStatus::Downloading;
        // Two bodies of different kinds, one of them with non-ASCII text, check that body order,
        // kind and content all survive.
        message->setBodies({std::make_shared<ImImageBody>(picture),
                            std::make_shared<ImLocationBody>(ImLocationContent(31.2, 121.5, "外滩"))});
        // A nested dictionary with non-ASCII text checks that the extension round-trips as a
        // structure.
        message->setExtension(Value::dictionary({{"ext", Value::dictionary({{"queueName", "行前"}})}}));
        message->setDelivery(ImDeliveryState::Delivered);
        message->setReadAcknowledged(true);
        ASSERT_EQ(store->insert(*message), ImHistoryStore::InsertResult::Inserted);
        // A second insert under the same id from the same sender is reported as AlreadyStored and
        // changes nothing. The timestamp read back below is still the first one, not 5.
        EXPECT_EQ(store->insert(*textMessage("m1", "room1", 5)), ImHistoryStore::InsertResult::AlreadyStored);
    }
    // The inner scope has closed the first store, so this reads from a freshly opened one.
    auto got = openStore()->message("m1");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->conversationId(), "room1");
    EXPECT_EQ(got->chatType(), ImChat::Room);
    // The sender reads back as the room id because textMessage set it that way; the member who
    // wrote the message sits in groupSender.
    EXPECT_EQ(got->sender(), "room1");
    EXPECT_EQ(got->receiver(), "me");
    EXPECT_EQ(got->groupSender(), "carl");
    EXPECT_EQ(got->timestampMs(), 1700000000123);
    EXPECT_TRUE(got->encrypted());
    EXPECT_EQ(got->delivery(), ImDeliveryState::Delivered);
    EXPECT_TRUE(got->readAcknowledged());
    // Never set before the insert, so it stays false.
    EXPECT_FALSE(got->readLocally());
    EXPECT_EQ(got->extension()["ext"]["queueName"], Value("行前"));
    ASSERT_EQ(got->bodies().size(), 2u);
    EXPECT_EQ(got->bodies()[0]->remoteUrl(), "http://files/p.jpg");
    EXPECT_EQ(got->bodies()[0]->mediaSize(), (CGSize{640, 480}));
    // The Failed thumbnail status is kept as stored, while the Downloading status below is not.
    EXPECT_EQ(got->bodies()[0]->thumbnailStatus(), ImDownloadStatus::Failed);
    EXPECT_EQ(got->bodies()[0]->downloadStatus(), ImDownloadStatus::NotStarted)
        << "a download cut off by the end of the process reads as not started";
    // The dynamic_cast checks that the second body came back as a location body, not merely as a
    // generic body.
    auto* location = dynamic_cast<ImLocationBody*>(got->bodies()[1].get());
    ASSERT_TRUE(location);
    EXPECT_EQ(location->address(), "外滩");
}

TEST_F(ImHistoryStoreTest, MarksAndSavedExtensionsSurviveARestart)
{
    {
        auto store = openStore();
        // Three messages from the peer, all unread by default, plus one in another conversation
        // that must not count.
        for (auto [id, time] : std::vector<std::pair<std::string, int64_t>>{{"a", 1}, {"b", 2}, {"c", 3}})
            store->insert(*textMessage(id, "anna", time));
        store->insert(*textMessage("x", "bob", 4));
        ImConversation anna("anna", ImChat::Single, store, std::string());
        EXPECT_EQ(anna.unreadCount(), 3);
        // Marking returns true only for a message that exists and belongs to this conversation.
        EXPECT_TRUE(anna.markRead("a", true));
        EXPECT_FALSE(anna.markRead("x", true)) << "another conversation's message is not this one's to mark";
        EXPECT_FALSE(anna.markRead("missing", true));
        EXPECT_EQ(anna.unreadCount(), 2);
        // Sets the acknowledged flag without marking the message read locally; page[1] below shows
        // that the two flags are kept apart.
        EXPECT_TRUE(store->setReadAcknowledged("b"));
        // The newest single message strictly before 10 is the one at 3, the last of the three.
        auto c = anna.loadEarlier(1, 10).front();
        c->setExtension(Value::dictionary({{"isPlayed", true}}));
        // Writes the message's current extension back to the store; the page read after the reopen
        // shows it.
        EXPECT_TRUE(c->saveExtension());
    }
    auto store = openStore();
    ImConversation anna("anna", ImChat::Single, store, std::string());
    auto page = anna.loadEarlier(10, kNewest);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_TRUE(page[0]->readLocally());
    EXPECT_FALSE(page[1]->readLocally());
    EXPECT_TRUE(page[1]->readAcknowledged());
    EXPECT_EQ(page[2]->extension(), Value::dictionary({{"isPlayed", true}}));

    // Marking all read touches only this conversation: the other peer's message is still unread
    // afterwards.
    EXPECT_TRUE(anna.markAllRead(true));
    EXPECT_EQ(anna.unreadCount(), 0);
    EXPECT_EQ(ImConversation("bob", ImChat::Single, store, std::string()).unreadCount(), 1);
}

TEST_F(ImHistoryStoreTest, MarkingAllUnreadLeavesTheUsersOwnMessagesRead)
{
    auto store = openStore();
    store->insert(*textMessage("theirs", "anna", 1));
    auto own = textMessage("mine", "anna", 2);
    // With sender and receiver swapped this becomes the user's own outgoing message, stored as
    // already read.
    own->setSender("me");
    own->setReceiver("anna");
    own->setReadLocally(true);
    store->insert(*own);
    ImConversation anna("anna", ImChat::Single, store, std::string());
    ASSERT_TRUE(anna.markAllRead(true));
    // Marking all unread leaves the user's own message read, so exactly one unread message
    // remains.
    EXPECT_TRUE(anna.markAllRead(false));
    EXPECT_EQ(anna.unreadCount(), 1);
    auto page = anna.loadEarlier(10, kNewest);
    ASSERT_EQ(idsOf(page), (std::vector<std::string>{"theirs", "mine"}));
    EXPECT_FALSE(page[0]->readLocally());
    EXPECT_TRUE(page[1]->readLocally());
}

TEST_F(ImHistoryStoreTest, DeletingTouchesOnlyTheConversationsOwnMessages)
{
    auto store = openStore();
    store->insert(*textMessage("a", "anna", 1));
    store->insert(*textMessage("b", "anna", 2));
    store->insert(*textMessage("x", "bob", 3));
    ImConversation anna("anna", ImChat::Single, store, std::string());
    // Deleting returns false for a message of another conversation and for one already gone. Only
    // this conversation's rows are touched: the other message is still found after
    // deleteAllMessages.
    EXPECT_FALSE(anna.deleteMessage("x"));
    EXPECT_TRUE(anna.deleteMessage("a"));
    EXPECT_FALSE(anna.deleteMessage("a"));
    EXPECT_EQ(idsOf(anna.loadEarlier(10, kNewest)), std::vector<std::string>{"b"});
    EXPECT_TRUE(anna.deleteAllMessages());
    EXPECT_TRUE(anna.loadEarlier(10, kNewest).empty());
    EXPECT_NE(store->message("x"), nullptr);
}

TEST_F(ImHistoryStoreTest, ASendCutOffByTheEndOfTheProcessReadsAsFailed)
{
    {
        auto message = textMessage("s", "anna", 1);
        // Stored while still being sent, then closed, so no process is sending it when the file is
        // reopened.
        message->setDelivery(ImDeliveryState::Delivering);
        openStore()->insert(*message);
    }
    // A fresh store reports a message that was stored as Delivering as Failed.
    EXPECT_EQ(openStore()->message("s")->delivery(), ImDeliveryState::Failed);
}

TEST_F(ImHistoryStoreTest, AnUnreadableDatabaseIsKeptAsideAndAnEmptyHistoryBegins)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
    };
    // Four ways the file at the store's path can be unusable: random bytes, a real history with
    // its header overwritten, a directory, and a valid SQLite database whose messages table has
    // another layout.
    const std::vector<Case> cases = {
        {"not a database", [](const std::string& p) { std::ofstream(p) << std::string(8192, 'x'); }},
        {"a damaged header", [&](const std::string& p) {
             {
                 // A real history holding one message, closed before its bytes are read and
                 // changed.
                 auto store = ImHistoryStore::open(p).store;
                 store->insert(*textMessage("a", "anna", 1));
             }
             std::string bytes = readFile(p);
             // Overwrites the first 16 bytes, the header string at the start of every SQLite
             // database file, and leaves the rest as written.
             bytes.replace(0, 16, "garbage garbage!");
             std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"a folder in its place", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); }},
        {"a schema that is not ours", [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // A valid SQLite file with a one-column messages table; the store must reject it
             // rather than read it as its own.
             sqlite3_exec(db, "CREATE TABLE messages (x); INSERT INTO messages VALUES (1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    // Each case gets its own file, named after it, so files set aside by one case are not counted
    // in another.
    for (const Case& c : cases) {
        std::string file = dataFolder.path() + "/" + c.name + ".sqlite";
        c.spoil(file);
        // Only a regular file has bytes to compare. For the directory case this stays empty, and
        // the byte check below is skipped.
        std::string before = std::filesystem::is_regular_file(file) ? readFile(file) : "";

        // Opening still returns a usable store alongside the error. The damaged file is moved
        // aside, and a new empty history begins in its place and takes writes at once.
        ImHistoryStore::Opened opened = ImHistoryStore::open(file);
        ASSERT_TRUE(opened.store) << c.name;
        ASSERT_TRUE(opened.error) << c.name;
        EXPECT_EQ(opened.error->code, ImError::HistoryUnreadable) << c.name;
        EXPECT_TRUE(ImConversation("anna", ImChat::Single, opened.store, std::string()).loadEarlier(20, kNewest).empty()) << c.name;
        EXPECT_EQ(opened.store->insert(*textMessage("new", "anna", 1)), ImHistoryStore::InsertResult::Inserted) << c.name;

        std::vector<std::string> aside = setAside(dataFolder.path(), std::string(c.name) + ".sqlite");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // setAside returns full paths, so the error description must name where the damaged file
        // now lives.
        EXPECT_NE(opened.error->description.find(aside[0]), std::string::npos) << opened.error->description;
        if (!before.empty()) {
            EXPECT_TRUE(readFile(aside[0]) == before) << c.name << ": the damaged file is kept as it was";
        }
    }
}

// A history cut short after it was opened (the damage shows only when a call reaches the missing
// pages): that call fails, the file is kept aside as it was found, and every later call, a write
// above all, goes to a new history in its place.
TEST_F(ImHistoryStoreTest, DamageFoundAfterOpeningSetsTheFileAsideAndANewHistoryTakesItsPlace)
{
    struct Case {
        const char* name;
        std::function<bool(ImHistoryStore&)> meetsDamage;  // whether the call succeeded
    };
    // In each case, the call is the first to reach the pages lost when the file is cut. A page
    // read returns a non-empty page only if it could read the rows, and an insert reports Inserted
    // only if it could write.
    const std::vector<Case> cases = {
        {"reading a page", [](ImHistoryStore& store) { return !store.page("anna", 20, kNewest).empty(); }},
        {"storing a message", [](ImHistoryStore& store) {
             return store.insert(*textMessage("late", "anna", 9000)) == ImHistoryStore::InsertResult::Inserted;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dataFolder.path() + "/" + c.name + ".sqlite";
        {
            auto store = ImHistoryStore::open(file).store;
            // Enough rows that the file spans many database pages. After the cut, the open below
            // still succeeds and the damage shows only when a call reaches the lost pages.
            for (int n = 0; n < 508; ++n)
                ASSERT_EQ(store->insert(*textMessage("m" + std::to_string(n), "anna", n)),
                          ImHistoryStore::InsertResult::Inserted);
        }
        auto store = ImHistoryStore::open(file).store;
        int replaced = 0;
        // Counts how often the file is replaced by a new history. The checks below expect exactly
        // one replacement, both at the failing call and after further calls.
        store->setReplacedHandler([&] { ++replaced; });
        // Cuts the file to three quarters of its size while the store is open. The bytes are read
        // right away so the copy kept aside can be compared with them.
        std::filesystem::resize_file(file, std::filesystem::file_size(file) * 3 / 4);
        std::string cut = readFile(file);

        // The call meets the damage and fails, and lastError then reports HistoryUnreadable.
        EXPECT_FALSE(c.meetsDamage(*store));
        ASSERT_TRUE(store->lastError());
        EXPECT_EQ(store->lastError()->code, ImError::HistoryUnreadable) << store->lastError()->description;
        EXPECT_EQ(replaced, 1);
        std::vector<std::string> aside = setAside(dataFolder.path(), std::string(c.name) + ".sqlite");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(readFile(aside[0]) == cut) << "the damaged file is kept as it was found";
        EXPECT_NE(store->lastError()->description.find(aside[0]), std::string::npos);

        // Later calls go to the new, empty history without a second replacement, and the write
        // lands there: a reopen finds only the message stored after the switch.
        EXPECT_TRUE(store->page("anna", 20, kNewest).empty());
        EXPECT_EQ(store->insert(*textMessage("new", "anna", 10000)), ImHistoryStore::InsertResult::Inserted);
        EXPECT_EQ(replaced, 1);
        store.reset();
        EXPECT_EQ(idsOf(openStore(file)->page("anna", 20, kNewest)), std::vector<std::string>{"new"});
    }
}

// Faults of the disk say nothing about the history: it is kept where it is, read as it stands
// while it can be, and takes changes again once the fault is gone.
TEST(ImHistoryStoreDiskTest, AFullOrReadOnlyDiskLeavesTheHistoryAsItIsAndItIsWrittenAgainOnceMended)
{
    struct Case {
        const char* name;
        std::function<void(SmallDisk&)> spoil;
        std::function<void(SmallDisk&)> mend;
        const char* reason;
    };
    // Each case harms the disk in one way and its mend undoes that. reason is text that both the
    // open and a failed write must include in their descriptions.
    const std::vector<Case> cases = {
        {"full", [](SmallDisk& disk) { disk.fill(); }, [](SmallDisk& disk) { disk.giveBack(); }, "the disk is full"},
        {"read-only", [](SmallDisk& disk) { ASSERT_TRUE(disk.setReadOnly(true)); },
         [](SmallDisk& disk) { ASSERT_TRUE(disk.setReadOnly(false)); }, "Read-only file system"},
    };
    for (const Case& c : cases) {
        SmallDisk disk;
        // The test is skipped, with the reason SmallDisk gives, whenever SmallDisk reports itself
        // unmounted.
        if (!disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        const std::string file = disk.path() + "/history.sqlite";
        {
            auto store = ImHistoryStore::open(file).store;
            for (auto [id, time] : std::vector<std::pair<std::string, int64_t>>{{"a", 1}, {"b", 2}, {"c", 3}})
                ASSERT_EQ(store->insert(*textMessage(id, "anna", time)), ImHistoryStore::InsertResult::Inserted);
            // The history gets a deleted id, a read mark and an archive position, so each can be
            // checked through the fault and after it.
            ASSERT_TRUE(store->deleteMessage("b"));
            ASSERT_TRUE(store->setReadLocally("a", true));
            ASSERT_TRUE(store->setArchivePosition("archive-7"));
        }
        // The disk is harmed after the store is closed, so only the next open meets the fault.
        c.spoil(disk);

        {
            ImHistoryStore::Opened opened = ImHistoryStore::open(file);
            ASSERT_TRUE(opened.error) << c.name;
            // A disk fault is not reported as HistoryUnreadable, and nothing is set aside: no file
            // name in the folder contains "unreadable".
            EXPECT_NE(opened.error->code, ImError::HistoryUnreadable) << c.name;
            EXPECT_NE(opened.error->description.find(c.reason), std::string::npos) << opened.error->description;
            for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
                EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << c.name;
            auto store = opened.store;
            // Where the disk lets it be read, it shows as it stands; and nothing is said to be stored
            // that is not.
            if (opened.error->code != ImError::HistoryUnavailable) {
                EXPECT_EQ(idsOf(store->page("anna", 10, kNewest)), (std::vector<std::string>{"a", "c"})) << c.name;
                EXPECT_TRUE(store->message("a")->readLocally()) << c.name;
                EXPECT_EQ(store->archivePosition(), "archive-7") << c.name;
                // Reinserting the deleted id is still reported as Deleted, while a new message is
                // reported as Failed instead of stored, with the disk's reason in lastError.
                EXPECT_EQ(store->insert(*textMessage("b", "anna", 2)), ImHistoryStore::InsertResult::Deleted) << c.name;
                EXPECT_EQ(store->insert(*textMessage("d", "anna", 4)), ImHistoryStore::InsertResult::Failed) << c.name;
                ASSERT_TRUE(store->lastError()) << c.name;
                EXPECT_NE(store->lastError()->description.find(c.reason), std::string::npos)
                    << store->lastError()->description;
            }
        }
        c.mend(disk);

        // Once the disk is mended, the same file opens without error, its content is unchanged,
        // and new writes succeed.
        ImHistoryStore::Opened opened = ImHistoryStore::open(file);
        EXPECT_FALSE(opened.error) << c.name << ": " << opened.error->description;
        auto store = opened.store;
        EXPECT_EQ(idsOf(store->page("anna", 10, kNewest)), (std::vector<std::string>{"a", "c"})) << c.name;
        EXPECT_TRUE(store->message("a")->readLocally()) << c.name;
        EXPECT_EQ(store->archivePosition(), "archive-7") << c.name;
        EXPECT_EQ(store->insert(*textMessage("b", "anna", 2)), ImHistoryStore::InsertResult::Deleted) << c.name;
        EXPECT_EQ(store->insert(*textMessage("d", "anna", 4)), ImHistoryStore::InsertResult::Inserted) << c.name;
    }
}

TEST_F(ImHistoryStoreTest, AHistoryAnotherProgramHoldsIsLeftAsItIsAndReadAgainOnceItIsFree)
{
    {
        auto store = openStore();
        ASSERT_EQ(store->insert(*textMessage("a", "anna", 1)), ImHistoryStore::InsertResult::Inserted);
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // Exclusive locking mode plus an exclusive transaction keep this connection's lock on the file
    // until the commit, so the store cannot get at it.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    ImHistoryStore::Opened busy = ImHistoryStore::open(path);
    ASSERT_TRUE(busy.error);
    // A file held by another connection is reported as HistoryUnavailable and is not set aside.
    EXPECT_EQ(busy.error->code, ImError::HistoryUnavailable) << busy.error->description;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder.path()))
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
    // The busy store is released before the lock is let go, so the final open is a new store
    // reading the freed file.
    busy.store.reset();
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_EQ(idsOf(openStore()->page("anna", 10, kNewest)), std::vector<std::string>{"a"});
}

TEST(ImHistoryStoreDiskTest, ADiskThatFillsDuringARunFailsWritesByNameAndTakesThemOnceThereIsRoom)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string file = disk.path() + "/history.sqlite";
    auto store = ImHistoryStore::open(file).store;
    ASSERT_EQ(store->insert(*textMessage("a", "anna", 1)), ImHistoryStore::InsertResult::Inserted);

    // The disk fills after the store is open, so the fault is met by a write during the run and
    // not by the open.
    disk.fill();
    auto big = textMessage("big", "anna", 2);
    // A body of 64 KiB. The same message object is reused for the retry after room is given back.
    big->setBodies({std::make_shared<ImTextBody>(std::string(64 * 1024, 'x'))});
    EXPECT_EQ(store->insert(*big), ImHistoryStore::InsertResult::Failed);
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(store->lastError()->code, ImError::HistoryWriteFailed);
    EXPECT_NE(store->lastError()->description.find("the disk is full"), std::string::npos)
        << store->lastError()->description;
    // The failed insert left nothing behind under its id.
    EXPECT_EQ(store->holds("big"), false);

    disk.giveBack();
    // The same message goes in once there is room again and survives a reopen, after the first
    // message.
    EXPECT_EQ(store->insert(*big), ImHistoryStore::InsertResult::Inserted);
    store.reset();
    EXPECT_EQ(idsOf(ImHistoryStore::open(file).store->page("anna", 10, kNewest)), (std::vector<std::string>{"a", "big"}));
}

TEST_F(ImHistoryStoreTest, PagingFromTheOldestShownReachesEveryMessageOfABurstOnce)
{
    // A burst of messages stamped in one millisecond, between older and newer ones; pages of 20
    // from the newest, each before the (time, arrival) of the oldest row shown so far.
    for (int burst : {1, 19, 20, 21, 45}) {
        // A fresh in-memory store for each burst size keeps the cases apart without files.
        auto store = ImHistoryStore::openInMemory();
        std::vector<std::string> expected;
        // expected collects ids in insertion order. Pages should show the same order: time first,
        // then arrival within a millisecond.
        auto add = [&](const std::string& id, int64_t time) {
            ASSERT_EQ(store->insert(*textMessage(id, "anna", time)), ImHistoryStore::InsertResult::Inserted);
            expected.push_back(id);
        };
        for (int i = 0; i < 7; ++i)
            add("before-" + std::to_string(i), 100 + i);
        for (int i = 0; i < burst; ++i)
            add("burst-" + std::to_string(i), 500);
        for (int i = 0; i < 5; ++i)
            add("after-" + std::to_string(i), 900);
        ImConversation anna("anna", ImChat::Single, store, std::string());

        // Burst sizes around the page size of 20 put a page boundary before, at or inside the
        // burst. With 45: the first page holds the 5 later messages and the last 15 of the burst,
        // the next holds 20 more of the burst, then comes the remaining 10 with the 7 earlier
        // messages, and an empty page ends the loop.
        std::vector<std::string> shown = idsOf(anna.loadEarlier(20, kNewest));
        // Each round looks up the oldest shown message again and pages before its time and arrival
        // through the loadEarlier overload that takes a message. A bound by timestamp alone would
        // skip the rest of the burst, as the first test shows.
        for (auto oldest = store->message(shown.front()); oldest; oldest = store->message(shown.front())) {
            auto page = anna.loadEarlier(20, *oldest);
            if (page.empty())
                break;
            std::vector<std::string> ids = idsOf(page);
            // Older pages are prepended, which keeps shown in oldest-first order.
            shown.insert(shown.begin(), ids.begin(), ids.end());
        }
        EXPECT_EQ(shown, expected) << "a burst of " << burst;
    }
}

TEST_F(ImHistoryStoreTest, AMessageIsTheSameOnlyFromTheSameSenderAndADeletedOneStaysDeleted)
{
    {
        auto store = openStore();
        auto own = textMessage("x", "anna", 1);
        own->setSender("me");
        // The user's own message under id x; a peer's message under the same id later is a
        // different message.
        ASSERT_EQ(store->insert(*own), ImHistoryStore::InsertResult::Inserted);
        ASSERT_EQ(store->insert(*textMessage("gone", "anna", 2)), ImHistoryStore::InsertResult::Inserted);
        ASSERT_EQ(store->insert(*textMessage("all-gone", "bob", 3)), ImHistoryStore::InsertResult::Inserted);
        ImConversation anna("anna", ImChat::Single, store, std::string());
        // Deletes one message and a whole conversation, then reopens, so the deletion records must
        // persist.
        ASSERT_TRUE(anna.deleteMessage("gone"));
        ASSERT_TRUE(ImConversation("bob", ImChat::Single, store, std::string()).deleteAllMessages());
    }
    auto store = openStore();
    struct Case {
        const char* name;
        std::shared_ptr<ImMessage> message;
        ImHistoryStore::InsertResult result;
    };
    // An id already held by another sender gives IdTaken. An id deleted alone or with its
    // conversation gives Deleted, even after the reopen. The same id in a different conversation
    // is inserted.
    const std::vector<Case> cases = {
        {"the peer's message under the user's id", textMessage("x", "anna", 4), ImHistoryStore::InsertResult::IdTaken},
        {"a deleted message again", textMessage("gone", "anna", 5), ImHistoryStore::InsertResult::Deleted},
        {"a message of a deleted conversation again", textMessage("all-gone", "bob", 6),
         ImHistoryStore::InsertResult::Deleted},
        {"another conversation's message under a deleted id", textMessage("gone", "carl", 7),
         ImHistoryStore::InsertResult::Inserted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->insert(*c.message), c.result) << c.name;

    // Under an id of its own, the taken one kept as what its sender calls it, and once only.
    auto theirs = textMessage("x", "anna", 4);
    // The taken message is stored under a local id, while wireId keeps the id its sender used.
    theirs->setWireId("x");
    theirs->setId("local-1");
    EXPECT_EQ(store->insert(*theirs), ImHistoryStore::InsertResult::Inserted);
    // When it arrives again under the sender's id, it is matched through the wire id and reported
    // as AlreadyStored instead of IdTaken.
    EXPECT_EQ(store->insert(*textMessage("x", "anna", 4)), ImHistoryStore::InsertResult::AlreadyStored);
    auto again = store->message("local-1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->wireId(), "x");
    // The user's own message still owns the plain id.
    EXPECT_EQ(store->message("x")->sender(), "me");
    ASSERT_TRUE(ImConversation("anna", ImChat::Single, store, std::string()).deleteMessage("local-1"));
    // Deleting by the local id also keeps the sender's id from being stored again.
    EXPECT_EQ(store->insert(*textMessage("x", "anna", 4)), ImHistoryStore::InsertResult::Deleted);
}

TEST_F(ImHistoryStoreTest, AHistoryOfAnEarlierVersionKeepsItsMessagesAndGainsWhatIsNew)
{
    {
        // The schema as the first version wrote it.
        sqlite3* db = nullptr;
        // Writes the earlier schema by hand with one message; nothing in it stores an archive
        // position.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* old = R"sql(
            CREATE TABLE messages (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, conversation TEXT NOT NULL,
                chat_type INTEGER NOT NULL, sender TEXT NOT NULL, receiver TEXT NOT NULL, group_sender TEXT NOT NULL,
                timestamp_ms INTEGER NOT NULL, encrypted INTEGER NOT NULL, delivery INTEGER NOT NULL,
                read_locally INTEGER NOT NULL, read_acknowledged INTEGER NOT NULL,
                deliver_acknowledged INTEGER NOT NULL, extension TEXT, bodies TEXT NOT NULL, body_text TEXT);
            CREATE INDEX messages_page ON messages (conversation, timestamp_ms);
            CREATE TABLE conversations (peer TEXT PRIMARY KEY, chat_type INTEGER NOT NULL) WITHOUT ROWID;
            INSERT INTO messages VALUES (1, 'old', 'anna', 0, 'anna', 'me', '', 10, 0, 2, 1, 0, 0, NULL, '', '早');
            INSERT INTO conversations VALUES ('anna', 0);
        )sql";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Opening upgrades the file. The old message is still paged, archivePosition starts empty, and
    // both a new archive position and a deletion record are stored and survive the next reopen.
    auto store = openStore();
    ImConversation anna("anna", ImChat::Single, store, std::string());
    ASSERT_EQ(idsOf(anna.loadEarlier(10, kNewest)), std::vector<std::string>{"old"});
    EXPECT_EQ(store->archivePosition(), std::nullopt);
    EXPECT_TRUE(store->setArchivePosition("item-7"));
    ASSERT_TRUE(anna.deleteMessage("old"));
    store.reset();

    store = openStore();
    EXPECT_EQ(store->archivePosition(), std::optional<std::string>("item-7"));
    EXPECT_EQ(store->insert(*textMessage("old", "anna", 10)), ImHistoryStore::InsertResult::Deleted);
}

}  // namespace
