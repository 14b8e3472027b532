#pragma once

// The message history of one account on this device: one SQLite database (WAL) with a table of
// messages keyed by arrival and indexed by (conversation, time), so that a page of a conversation is
// one range scan in the index's own order, and a table of the account's conversations. Statements
// are prepared once, when the database is opened.
//
// A change is committed before the call returns, so what the client reports after a change is on
// disk: a process killed right after loses nothing.
//
// A database that is not one of ours (not a database, damaged, a folder in its place, a schema that
// is not ours) is never overwritten: open() moves it aside, beside the original name, and starts an
// empty one, and says so in its error. A fault of the disk (full, read-only, an I/O error) leaves
// the file as it is: open() reads it as it stands when it can, and the history takes changes again
// once the fault is gone. Damage found later, by any call, is handled as at opening: that call
// fails (empty answers, an error in lastError()), the file is set aside and a new, empty history
// takes its place before any other call, so that nothing more is written into the damaged file; the
// replaced handler then hears of it, for the server's archive to fill the new history. Errors name
// their cause in plain words ("the disk is full").
//
// Ownership: shared (std::shared_ptr) by the chat service, the account's conversations and the
// messages read from it (for saving their extension). Thread: callable from any thread; one lock
// serialises the calls on the one connection.

#include "platform/im/ImError.h"
#include "platform/im/ImMessage.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class ImHistoryStore : public std::enable_shared_from_this<ImHistoryStore> {
public:
    struct Opened {
        std::shared_ptr<ImHistoryStore> store;  // never null
        std::optional<ImError> error;           // set when the file was set aside or cannot be written
    };
    // Opens or creates the database at `path` (its folder must exist). When no file can be used at
    // all, the history lives in memory for this session and the error says so.
    static Opened open(const std::string& path);
    static std::shared_ptr<ImHistoryStore> openInMemory();

    ~ImHistoryStore();
    ImHistoryStore(const ImHistoryStore&) = delete;
    ImHistoryStore& operator=(const ImHistoryStore&) = delete;

    // Messages
    // A message is the same as a stored one when it has the same conversation, sender and wire id:
    // another sender's message under a known id is a different one.
    enum class InsertResult {
        Inserted,       // the message's arrival is set
        AlreadyStored,  // the same message is stored: nothing changed
        Deleted,        // the same message was deleted here: it stays deleted
        IdTaken,        // another message holds its id: give it another (keeping its wire id) and insert again
        Failed,
    };
    InsertResult insert(ImMessage& message);
    // Adds the message or replaces the stored one with the same id; the arrival order is kept and
    // set on the message.
    bool save(ImMessage& message);
    std::shared_ptr<ImMessage> message(const std::string& id);
    // At most `count` messages of `conversation` before the cursor (`beforeMs`, `beforeArrival`) in
    // the order of (time, arrival), oldest first. An arrival of 0 takes only messages strictly
    // older than `beforeMs`.
    std::vector<std::shared_ptr<ImMessage>> page(const std::string& conversation, int64_t count, int64_t beforeMs,
                                                 int64_t beforeArrival = 0);
    std::shared_ptr<ImMessage> lastMessage(const std::string& conversation);
    int64_t unreadCount(const std::string& conversation);
    // The ids of every message of `conversation`; none when the history could not be read.
    std::optional<std::vector<std::string>> messageIds(const std::string& conversation);
    // Whether a message with `id` is stored; none when the history could not be read.
    std::optional<bool> holds(const std::string& id);
    // The time of the stored message that is the same as `message` (insert()'s sense); nothing when
    // none is stored, or when it could not be read.
    std::optional<int64_t> heldTime(const ImMessage& message);
    // The time of the newest message that someone other than `account` sent; nothing when there is none
    // (or it could not be read).
    std::optional<int64_t> newestReceivedBy(const std::string& account);

    // Changes to one stored message; false when there is no such message or the write failed.
    bool setDelivery(const std::string& id, ImDeliveryState state);
    bool setReadLocally(const std::string& id, bool read);
    bool setReadAcknowledged(const std::string& id);
    // A receipt from `peer`: marks `account`'s own message `id` in its single chat with `peer` read
    // (or delivered) by it. False when the history holds no such message (someone else's, or one
    // sent to another account): nobody else's word counts for a message. Nothing when the write
    // failed; whose message it is then is still known by reading it.
    std::optional<bool> takeReceipt(const std::string& id, const std::string& peer, const std::string& account,
                                    bool read);
    bool setExtension(const std::string& id, const Value& extension);
    bool setBodies(const std::string& id, const std::vector<std::shared_ptr<ImMessageBody>>& bodies);
    // Marks every message of the conversation read, or every received one (its sender is the
    // conversation's peer) unread: the user's own messages never count as unread. False only when
    // the write failed.
    bool setAllReadLocally(const std::string& conversation, bool read);
    // Deleted messages are remembered (conversation, sender, wire id), so that insert() never
    // takes them again.
    bool deleteMessage(const std::string& id);
    bool deleteMessages(const std::string& conversation);

    // The archive item after which the server's archive is read next time (the newest the history
    // has taken in); nothing before the first catch-up.
    std::optional<std::string> archivePosition();
    bool setArchivePosition(const std::string& position);

    // Conversations
    struct ConversationRecord {
        std::string peer;
        ImChatType type = ImChat::Single;
        bool operator==(const ConversationRecord&) const = default;
    };
    bool addConversation(const std::string& peer, ImChatType type);  // kept when already there
    bool deleteConversation(const std::string& peer);
    std::vector<ConversationRecord> conversations();

    // The last failure of a call, if any; for people and logs.
    std::optional<ImError> lastError() const;
    // Called, on the thread of the call that found it and with no lock held, once a damaged file has
    // been set aside and a new history begun.
    void setReplacedHandler(std::function<void()> handler);
    // The saver that messages read from or written to this store use for saveExtension.
    ImMessage::ExtensionSaver extensionSaver();
    // The query plan of the page query, for checking that a page stays a range scan.
    std::string pageQueryPlan();

private:
    struct Statements;
    // Shared: the usual WAL with its shared-memory index file. Exclusive: one connection holds the
    // file and keeps the index in its own memory, which needs no room on the disk to read. ReadOnly:
    // the file as it stands, for a folder that takes no file; every change fails.
    enum class Locking { Shared, Exclusive, ReadOnly };
    explicit ImHistoryStore(sqlite3* db);
    static int tryOpen(const std::string& path, Locking locking, std::shared_ptr<ImHistoryStore>& store,
                       std::string& reason);
    // Holds mutex_ for one call; when the call found the file damaged, replaces it before letting
    // go, then tells the replaced handler.
    class Locked {
    public:
        explicit Locked(ImHistoryStore& store);
        ~Locked();
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        ImHistoryStore& store_;
        std::unique_lock<std::mutex> lock_;
    };
    int endCutOffSends();  // SQLITE_OK, or the code of damage found
    int checkOurs(std::string& message);  // SQLITE_OK for a new database or one with our schema
    int migrate();
    int prepare(std::string& message);
    // mutex_ held:
    // Whether `statement` finds the message; `firstColumn` gets the first column of the row found.
    std::optional<bool> findOrigin(sqlite3_stmt* statement, const ImMessage& message, int64_t* firstColumn = nullptr);
    int stepReturningArrival(sqlite3_stmt* statement, ImMessage& message);
    bool inTransaction(const std::function<bool()>& change);
    // Remembers, then deletes, the messages `key` names for the two statements.
    bool deleteRemembering(sqlite3_stmt* remember, sqlite3_stmt* remove, const std::string& key, bool needsRow);

    std::vector<std::shared_ptr<ImMessage>> readMessages(sqlite3_stmt* statement, int64_t limit);
    std::shared_ptr<ImMessage> readMessage(sqlite3_stmt* statement);
    bool runChange(sqlite3_stmt* statement, bool needsRow);  // mutex_ held; resets the statement
    std::optional<bool> stepChange(sqlite3_stmt* statement);  // whether a row changed; nothing when it failed
    void bindMessage(sqlite3_stmt* statement, const ImMessage& message);
    void noteFailure(int code, const char* what);  // mutex_ held
    void replaceDamaged();                         // mutex_ held

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::optional<ImError> lastError_;
    bool damaged_ = false;
    std::function<void()> replaced_;
};
