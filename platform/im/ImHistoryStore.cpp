#include "platform/im/ImHistoryStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemError.h"
#include "platform/im/ImBodyCodec.h"
#include "platform/im/ImTextBody.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <unistd.h>

namespace {

constexpr const char* kColumns =
    "id, conversation, chat_type, sender, receiver, group_sender, timestamp_ms, encrypted, delivery, "
    "read_locally, read_acknowledged, deliver_acknowledged, extension, bodies, body_text";
constexpr const char* kValues = "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15";

// seq is the arrival order: it breaks ties between messages of the same millisecond, and as the
// rowid it is the last column of every index, so the page index orders by (time, arrival).
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS messages (
    seq INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    conversation TEXT NOT NULL,
    chat_type INTEGER NOT NULL,
    sender TEXT NOT NULL,
    receiver TEXT NOT NULL,
    group_sender TEXT NOT NULL,
    timestamp_ms INTEGER NOT NULL,
    encrypted INTEGER NOT NULL,
    delivery INTEGER NOT NULL,
    read_locally INTEGER NOT NULL,
    read_acknowledged INTEGER NOT NULL,
    deliver_acknowledged INTEGER NOT NULL,
    extension TEXT,
    bodies TEXT NOT NULL,
    body_text TEXT
);
CREATE INDEX IF NOT EXISTS messages_page ON messages (conversation, timestamp_ms);
CREATE INDEX IF NOT EXISTS messages_unread ON messages (conversation) WHERE read_locally = 0;
CREATE INDEX IF NOT EXISTS messages_sending ON messages (delivery) WHERE delivery = 1;
CREATE TABLE IF NOT EXISTS conversations (
    peer TEXT PRIMARY KEY,
    chat_type INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS deleted (
    conversation TEXT NOT NULL,
    sender TEXT NOT NULL,
    wire_id TEXT NOT NULL,
    PRIMARY KEY (conversation, sender, wire_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_state (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;
)sql";

// Added to histories written before: what the sender called a message this device gave another id.
constexpr const char* kWireIdColumn = "ALTER TABLE messages ADD COLUMN wire_id TEXT";
constexpr const char* kWireIdIndex =
    "CREATE INDEX IF NOT EXISTS messages_wire_id ON messages (wire_id) WHERE wire_id IS NOT NULL";
constexpr const char* kArchivePositionKey = "archive_position";

std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)));
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// Most messages are one text: its text gets a column of its own, which reads without parsing; any
// other list of bodies is stored as JSON, followed by a NULL text.
void bindBodies(sqlite3_stmt* statement, int index, const std::vector<std::shared_ptr<ImMessageBody>>& bodies)
{
    auto* text = bodies.size() == 1 ? dynamic_cast<const ImTextBody*>(bodies[0].get()) : nullptr;
    if (text) {
        bindText(statement, index, "");
        bindText(statement, index + 1, text->text());
    } else {
        bindText(statement, index, ImBodyCodec::toJson(bodies));
        sqlite3_bind_null(statement, index + 1);
    }
}

// Only a file that SQLite finds damaged or not a database is set aside. A full disk, a read-only
// folder, a busy file or any other I/O error says nothing about the file: moved aside, an intact
// history would be lost to the person (and rebuilt from the server without their deletions and
// read marks), so it is left as it is and used again once the fault is gone.
bool isDamage(int code)
{
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A fault of the disk or the folder rather than of the file or of another user of it (busy, locked):
// the file may still be read as it stands.
bool isDiskFault(int code)
{
    int primary = code & 0xff;
    return primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
           primary == SQLITE_FULL;
}

// Why `code` happened, in words a person can act on: "the disk is full", or the system's reason for
// a failed file operation, or else SQLite's own words.
std::string reasonFor(sqlite3* db, int code, const std::string& path = {})
{
    if (!isDiskFault(code))
        return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The system's error is that of the last failed file operation: it tells only of a disk fault.
    int systemError = db ? sqlite3_system_errno(db) : 0;
    if ((code & 0xff) == SQLITE_FULL || SystemError::isDiskFull(systemError))
        return SystemError::diskFull;
    // SQLite tries more than one way to open a file, and the last one's reason is seldom the cause:
    // a folder that takes no file says more.
    const char* named = db ? sqlite3_db_filename(db, "main") : nullptr;
    std::string file = named && *named ? std::string(named) : path;
    if (!file.empty()) {
        std::string folder = std::filesystem::path(file).parent_path().string();
        if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
            return SystemError::reason(errno);
    }
    if (systemError != 0)
        return SystemError::reason(systemError);
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// `path` as an SQLite file URI: the bytes a URI gives a meaning of their own are escaped.
std::string fileUri(const std::string& path)
{
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#')
            uri += c == '%' ? "%25" : c == '?' ? "%3f" : "%23";
        else
            uri += c;
    }
    return uri;
}

std::string asidePath(const std::string& path)
{
    std::string stamp = std::to_string(int64_t(std::llround(Clock::now() * 1000)));
    std::string candidate = path + ".unreadable-" + stamp;
    for (int n = 1; std::filesystem::exists(candidate) || std::filesystem::is_symlink(candidate); ++n)
        candidate = path + ".unreadable-" + stamp + "-" + std::to_string(n);
    return candidate;
}

// Moves the database and its WAL files aside; returns the new name of the database, or empty when
// it could not be moved.
std::string moveAside(const std::string& path)
{
    std::string aside = asidePath(path);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error)
        return {};
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + suffix, ignored))
            std::filesystem::rename(path + suffix, aside + suffix, ignored);
    }
    return aside;
}

}  // namespace

struct ImHistoryStore::Statements {
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* byId = nullptr;
    sqlite3_stmt* page = nullptr;
    sqlite3_stmt* unread = nullptr;
    sqlite3_stmt* newestFromOthers = nullptr;
    sqlite3_stmt* setDelivery = nullptr;
    sqlite3_stmt* setReadLocally = nullptr;
    sqlite3_stmt* setReadAcknowledged = nullptr;
    sqlite3_stmt* peerRead = nullptr;
    sqlite3_stmt* peerDelivered = nullptr;
    sqlite3_stmt* setExtension = nullptr;
    sqlite3_stmt* setBodies = nullptr;
    sqlite3_stmt* setReceivedUnread = nullptr;
    sqlite3_stmt* setAllUnreadRead = nullptr;
    sqlite3_stmt* deleteById = nullptr;
    sqlite3_stmt* deleteByConversation = nullptr;
    sqlite3_stmt* addConversation = nullptr;
    sqlite3_stmt* deleteConversation = nullptr;
    sqlite3_stmt* listConversations = nullptr;
    sqlite3_stmt* idsByConversation = nullptr;
    sqlite3_stmt* holds = nullptr;
    sqlite3_stmt* isDeleted = nullptr;
    sqlite3_stmt* sameOrigin = nullptr;
    sqlite3_stmt* rememberDeleted = nullptr;
    sqlite3_stmt* rememberDeletedOfConversation = nullptr;
    sqlite3_stmt* readState = nullptr;
    sqlite3_stmt* writeState = nullptr;

    std::vector<sqlite3_stmt**> all()
    {
        return {&insert, &upsert, &byId, &page, &unread, &newestFromOthers, &setDelivery, &setReadLocally, &setReadAcknowledged,
                &peerRead, &peerDelivered, &setExtension, &setBodies, &setReceivedUnread, &setAllUnreadRead, &deleteById,
                &deleteByConversation, &addConversation, &deleteConversation, &listConversations,
                &idsByConversation, &holds, &isDeleted, &sameOrigin, &rememberDeleted,
                &rememberDeletedOfConversation, &readState, &writeState};
    }
    ~Statements()
    {
        for (sqlite3_stmt** statement : all())
            sqlite3_finalize(*statement);
    }
};

// Opening

ImHistoryStore::ImHistoryStore(sqlite3* db) : db_(db), statements_(std::make_unique<Statements>()) {}

ImHistoryStore::~ImHistoryStore()
{
    statements_.reset();
    sqlite3_close_v2(db_);
}

ImHistoryStore::Opened ImHistoryStore::open(const std::string& path)
{
    std::shared_ptr<ImHistoryStore> store;
    std::string reason;
    int code = tryOpen(path, Locking::Shared, store, reason);
    if (code == SQLITE_OK)
        return {store, std::nullopt};
    // A fault of the disk: without room for the shared-memory file (a full disk) the history reads
    // when one connection keeps the index in its own memory, and takes changes again once there is
    // room; in a folder that takes no file (read-only) it reads as it stands until the next start.
    for (Locking fallback : {Locking::Exclusive, Locking::ReadOnly}) {
        if (!isDiskFault(code))
            break;
        std::string fallbackReason;
        code = tryOpen(path, fallback, store, fallbackReason);
        if (code == SQLITE_OK) {
            std::string problem = "the message history at " + path + " cannot be written for now (" + reason +
                                  "); it shows as it stands and takes changes again " +
                                  (fallback == Locking::Exclusive ? "once that is mended" : "at a start after that is mended");
            std::fprintf(stderr, "im: %s\n", problem.c_str());
            return {store, ImError{ImError::HistoryWriteFailed, problem}};
        }
        if (isDamage(code))
            reason = fallbackReason;
    }

    std::string problem = "the message history at " + path + " cannot be read (" + reason + ")";
    if (isDamage(code)) {
        std::string aside = moveAside(path);
        if (!aside.empty() && tryOpen(path, Locking::Shared, store, reason) == SQLITE_OK) {
            std::fprintf(stderr, "im: %s; it was kept as %s and a new, empty history begun\n", problem.c_str(),
                         aside.c_str());
            return {store, ImError{ImError::HistoryUnreadable, problem + "; it was kept as " + aside}};
        }
        std::fprintf(stderr, "im: %s; this session keeps its history in memory only\n", problem.c_str());
        return {openInMemory(),
                ImError{ImError::HistoryUnreadable, problem + "; this session keeps its history in memory only"}};
    }
    problem += "; it is left as it is, and this session keeps its history in memory only";
    std::fprintf(stderr, "im: %s\n", problem.c_str());
    return {openInMemory(), ImError{ImError::HistoryUnavailable, problem}};
}

std::shared_ptr<ImHistoryStore> ImHistoryStore::openInMemory()
{
    std::shared_ptr<ImHistoryStore> store;
    std::string reason;
    tryOpen(":memory:", Locking::Shared, store, reason);
    return store;  // an in-memory database only fails when memory runs out
}

int ImHistoryStore::tryOpen(const std::string& path, Locking locking, std::shared_ptr<ImHistoryStore>& store,
                            std::string& reason)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        reason = "a folder is in its place";
        return SQLITE_NOTADB;
    }
    sqlite3* db = nullptr;
    int code = locking == Locking::ReadOnly
                   ? sqlite3_open_v2((fileUri(path) + "?immutable=1").c_str(), &db,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                   : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                     nullptr);
    if (code != SQLITE_OK) {
        reason = reasonFor(db, code, path);
        sqlite3_close_v2(db);
        return code;
    }
    std::shared_ptr<ImHistoryStore> opened(new ImHistoryStore(db));
    sqlite3_busy_timeout(db, 2000);
    // Set before the first read, so that the WAL index never needs the shared-memory file.
    if (locking == Locking::Exclusive)
        code = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    // Nothing is written before the file is known to be ours (or new): a file that is not is kept
    // as it was found.
    if (code == SQLITE_OK)
        code = opened->checkOurs(reason);
    if (code == SQLITE_OK && locking == Locking::ReadOnly)
        code = opened->prepare(reason);
    if (locking == Locking::ReadOnly) {
        if (code != SQLITE_OK)
            return code;
        store = std::move(opened);
        return SQLITE_OK;
    }
    // WAL with NORMAL synchronisation: a commit is in the WAL file (the operating system's cache)
    // when it returns, so it survives the process being killed; the WAL is synced at checkpoints.
    if (code == SQLITE_OK)
        code = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = opened->migrate();
    if (code == SQLITE_OK)
        code = opened->endCutOffSends();
    if (code == SQLITE_OK)
        code = opened->prepare(reason);
    if (code != SQLITE_OK) {
        if (reason.empty())
            reason = reasonFor(db, code);
        return code;  // `opened` closes the connection
    }
    store = std::move(opened);
    return SQLITE_OK;
}

// A send under way when the last session ended never reports back: it counts as failed, so that the
// app offers it again. Without room to write that down, the history is still usable, and the next
// start tries again.
int ImHistoryStore::endCutOffSends()
{
    int code = sqlite3_exec(db_, "UPDATE messages SET delivery = 3 WHERE delivery = 1", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK || isDamage(code))
        return code;  // damage is the opening's to handle
    std::lock_guard lock(mutex_);
    noteFailure(code, "marking the sends cut off by the last session as failed");
    return SQLITE_OK;
}

int ImHistoryStore::checkOurs(std::string& message)
{
    sqlite3_stmt* statement = nullptr;
    const char* hasMessages = "SELECT count(*) FROM sqlite_master WHERE name = 'messages'";
    int code = sqlite3_prepare_v2(db_, hasMessages, -1, &statement, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db_);
    bool exists = code == SQLITE_OK && sqlite3_column_int(statement, 0) > 0;
    sqlite3_finalize(statement);
    if (code != SQLITE_OK || !exists) {
        if (code != SQLITE_OK)
            message = reasonFor(db_, code);
        return code;
    }
    std::string probe = std::string("SELECT seq, ") + kColumns + " FROM messages LIMIT 0";
    code = sqlite3_prepare_v2(db_, probe.c_str(), -1, &statement, nullptr);
    sqlite3_finalize(statement);
    if (code == SQLITE_ERROR) {
        message = "it is not a message history of this app";
        return SQLITE_NOTADB;
    }
    if (code != SQLITE_OK)
        message = reasonFor(db_, code);
    return code;
}

// Histories written by earlier versions get what is new, and keep every message.
int ImHistoryStore::migrate()
{
    sqlite3_stmt* probe = nullptr;
    bool hasWireId = sqlite3_prepare_v2(db_, "SELECT wire_id FROM messages LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    int code = hasWireId ? SQLITE_OK : sqlite3_exec(db_, kWireIdColumn, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db_, kWireIdIndex, nullptr, nullptr, nullptr);
    return code;
}

int ImHistoryStore::prepare(std::string& message)
{
    std::string select = std::string("SELECT ") + kColumns + ", seq, wire_id FROM messages";
    std::string insertInto =
        std::string("INSERT INTO messages (") + kColumns + ", wire_id) VALUES (" + kValues + ", ?16)";
    const std::vector<std::pair<sqlite3_stmt**, std::string>> sources = {
        {&statements_->insert, insertInto + " ON CONFLICT (id) DO NOTHING RETURNING seq"},
        {&statements_->upsert,
         insertInto + " ON CONFLICT (id) DO UPDATE SET conversation = ?2, chat_type = ?3, sender = ?4, receiver = ?5,"
                      " group_sender = ?6, timestamp_ms = ?7, encrypted = ?8, delivery = ?9, read_locally = ?10,"
                      " read_acknowledged = ?11, deliver_acknowledged = ?12, extension = ?13, bodies = ?14,"
                      " body_text = ?15, wire_id = ?16 RETURNING seq"},
        {&statements_->byId, select + " WHERE id = ?1"},
        // (time, arrival) below the cursor's, in the page index's own order: any number of messages
        // of one millisecond are reachable, at a page's border too.
        {&statements_->page, select + " WHERE conversation = ?1 AND (timestamp_ms, seq) < (?2, ?4)"
                                      " ORDER BY timestamp_ms DESC, seq DESC LIMIT ?3"},
        {&statements_->isDeleted, "SELECT 1 FROM deleted WHERE conversation = ?1 AND sender = ?2 AND wire_id = ?3"},
        {&statements_->sameOrigin, "SELECT timestamp_ms FROM messages WHERE conversation = ?1 AND sender = ?2"
                                   " AND ((id = ?3 AND wire_id IS NULL) OR wire_id = ?3)"},
        {&statements_->rememberDeleted, "INSERT OR IGNORE INTO deleted (conversation, sender, wire_id)"
                                        " SELECT conversation, sender, coalesce(wire_id, id) FROM messages WHERE id = ?1"},
        {&statements_->rememberDeletedOfConversation,
         "INSERT OR IGNORE INTO deleted (conversation, sender, wire_id)"
         " SELECT conversation, sender, coalesce(wire_id, id) FROM messages WHERE conversation = ?1"},
        {&statements_->readState, "SELECT value FROM client_state WHERE key = ?1"},
        {&statements_->writeState,
         "INSERT INTO client_state (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2"},
        {&statements_->unread, "SELECT count(*) FROM messages WHERE conversation = ?1 AND read_locally = 0"},
        {&statements_->newestFromOthers, "SELECT max(timestamp_ms) FROM messages WHERE sender <> ?1"},
        {&statements_->setDelivery, "UPDATE messages SET delivery = ?2 WHERE id = ?1"},
        {&statements_->setReadLocally, "UPDATE messages SET read_locally = ?2 WHERE id = ?1"},
        {&statements_->setReadAcknowledged, "UPDATE messages SET read_acknowledged = 1 WHERE id = ?1"},
        {&statements_->peerRead, "UPDATE messages SET read_acknowledged = 1"
                                 " WHERE id = ?1 AND conversation = ?2 AND sender = ?3 AND chat_type = 0"},
        {&statements_->peerDelivered, "UPDATE messages SET deliver_acknowledged = 1"
                                      " WHERE id = ?1 AND conversation = ?2 AND sender = ?3 AND chat_type = 0"},
        {&statements_->setExtension, "UPDATE messages SET extension = ?2 WHERE id = ?1"},
        {&statements_->setBodies, "UPDATE messages SET bodies = ?2, body_text = ?3 WHERE id = ?1"},
        // Only received messages (the peer's: the other account, or the group or room) become
        // unread; the user's own stay read.
        {&statements_->setReceivedUnread,
         "UPDATE messages SET read_locally = 0 WHERE conversation = ?1 AND sender = ?1 AND read_locally <> 0"},
        // Names read_locally = 0 as it stands, so that the unread index serves it: marking a long
        // conversation read visits only its unread messages.
        {&statements_->setAllUnreadRead,
         "UPDATE messages SET read_locally = 1 WHERE conversation = ?1 AND read_locally = 0"},
        {&statements_->deleteById, "DELETE FROM messages WHERE id = ?1"},
        {&statements_->deleteByConversation, "DELETE FROM messages WHERE conversation = ?1"},
        {&statements_->addConversation, "INSERT INTO conversations (peer, chat_type) VALUES (?1, ?2) ON CONFLICT DO NOTHING"},
        {&statements_->deleteConversation, "DELETE FROM conversations WHERE peer = ?1"},
        {&statements_->listConversations, "SELECT peer, chat_type FROM conversations ORDER BY peer"},
        {&statements_->idsByConversation, "SELECT id FROM messages WHERE conversation = ?1"},
        {&statements_->holds, "SELECT 1 FROM messages WHERE id = ?1"},
    };
    for (const auto& [slot, sql] : sources) {
        int code = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, slot, nullptr);
        if (code != SQLITE_OK) {
            message = sqlite3_errmsg(db_);
            return code;
        }
    }
    return SQLITE_OK;
}

// Reading

std::shared_ptr<ImMessage> ImHistoryStore::readMessage(sqlite3_stmt* statement)
{
    auto message = std::make_shared<ImMessage>();
    message->setId(columnText(statement, 0));
    message->setConversationId(columnText(statement, 1));
    message->setChatType(sqlite3_column_int64(statement, 2));
    message->setSender(columnText(statement, 3));
    message->setReceiver(columnText(statement, 4));
    message->setGroupSender(columnText(statement, 5));
    message->setTimestampMs(sqlite3_column_int64(statement, 6));
    message->setEncrypted(sqlite3_column_int64(statement, 7) != 0);
    if (sqlite3_column_type(statement, 14) != SQLITE_NULL)
        message->setBodies({std::make_shared<ImTextBody>(columnText(statement, 14))});
    else
        message->setBodies(ImBodyCodec::fromJson(columnText(statement, 13)));
    int64_t delivery = sqlite3_column_int64(statement, 8);
    message->updateState([&](ImMessage::State& state) {
        state.delivery = delivery >= 0 && delivery <= 3 ? static_cast<ImDeliveryState>(delivery)
                                                        : ImDeliveryState::Failed;
        state.readLocally = sqlite3_column_int64(statement, 9) != 0;
        state.readAcknowledged = sqlite3_column_int64(statement, 10) != 0;
        state.deliverAcknowledged = sqlite3_column_int64(statement, 11) != 0;
    });
    if (sqlite3_column_type(statement, 12) != SQLITE_NULL)
        message->setStoredExtension(columnText(statement, 12));
    message->setArrival(sqlite3_column_int64(statement, 15));
    if (sqlite3_column_type(statement, 16) != SQLITE_NULL)
        message->setWireId(columnText(statement, 16));
    message->setExtensionSaver(extensionSaver());
    return message;
}

std::vector<std::shared_ptr<ImMessage>> ImHistoryStore::readMessages(sqlite3_stmt* statement, int64_t limit)
{
    std::vector<std::shared_ptr<ImMessage>> messages;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW && int64_t(messages.size()) < limit)
        messages.push_back(readMessage(statement));
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        noteFailure(code, "reading messages");
        messages.clear();
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return messages;
}

std::shared_ptr<ImMessage> ImHistoryStore::message(const std::string& id)
{
    Locked lock(*this);
    bindText(statements_->byId, 1, id);
    auto found = readMessages(statements_->byId, 1);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<ImMessage>> ImHistoryStore::page(const std::string& conversation, int64_t count,
                                                              int64_t beforeMs, int64_t beforeArrival)
{
    if (count <= 0)
        return {};
    Locked lock(*this);
    sqlite3_stmt* statement = statements_->page;
    bindText(statement, 1, conversation);
    sqlite3_bind_int64(statement, 2, beforeMs);
    sqlite3_bind_int64(statement, 3, count);
    sqlite3_bind_int64(statement, 4, beforeArrival);
    auto messages = readMessages(statement, count);
    // The index gives the newest first; the caller wants the page oldest first.
    std::reverse(messages.begin(), messages.end());
    return messages;
}

std::optional<std::vector<std::string>> ImHistoryStore::messageIds(const std::string& conversation)
{
    Locked lock(*this);
    sqlite3_stmt* statement = statements_->idsByConversation;
    bindText(statement, 1, conversation);
    std::vector<std::string> ids;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        ids.push_back(columnText(statement, 0));
    if (code != SQLITE_DONE)
        noteFailure(code, "reading message ids");
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (code != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

std::optional<bool> ImHistoryStore::holds(const std::string& id)
{
    Locked lock(*this);
    bindText(statements_->holds, 1, id);
    int code = sqlite3_step(statements_->holds);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        noteFailure(code, "looking for a message");
    sqlite3_reset(statements_->holds);
    sqlite3_clear_bindings(statements_->holds);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        return std::nullopt;
    return code == SQLITE_ROW;
}

std::shared_ptr<ImMessage> ImHistoryStore::lastMessage(const std::string& conversation)
{
    auto last = page(conversation, 1, std::numeric_limits<int64_t>::max());
    return last.empty() ? nullptr : last.front();
}

int64_t ImHistoryStore::unreadCount(const std::string& conversation)
{
    Locked lock(*this);
    sqlite3_stmt* statement = statements_->unread;
    bindText(statement, 1, conversation);
    int64_t count = 0;
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    else
        noteFailure(code, "counting unread messages");
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return count;
}

std::optional<int64_t> ImHistoryStore::newestReceivedBy(const std::string& account)
{
    Locked lock(*this);
    sqlite3_stmt* statement = statements_->newestFromOthers;
    bindText(statement, 1, account);
    std::optional<int64_t> newest;
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        newest = sqlite3_column_int64(statement, 0);
    else if (code != SQLITE_ROW)
        noteFailure(code, "finding the newest message");
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return newest;
}

std::string ImHistoryStore::pageQueryPlan()
{
    Locked lock(*this);
    std::string sql = std::string("EXPLAIN QUERY PLAN ") + sqlite3_sql(statements_->page);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return {};
    std::string plan;
    while (sqlite3_step(statement) == SQLITE_ROW)
        plan += columnText(statement, 3) + "\n";
    sqlite3_finalize(statement);
    return plan;
}

// Writing

void ImHistoryStore::bindMessage(sqlite3_stmt* statement, const ImMessage& message)
{
    auto [state, extension] = message.stateForStoring();
    bindText(statement, 1, message.id());
    bindText(statement, 2, message.conversationId());
    sqlite3_bind_int64(statement, 3, message.chatType());
    bindText(statement, 4, message.sender());
    bindText(statement, 5, message.receiver());
    bindText(statement, 6, message.groupSender());
    sqlite3_bind_int64(statement, 7, message.timestampMs());
    sqlite3_bind_int(statement, 8, message.encrypted() ? 1 : 0);
    sqlite3_bind_int64(statement, 9, static_cast<int64_t>(state.delivery));
    sqlite3_bind_int(statement, 10, state.readLocally ? 1 : 0);
    sqlite3_bind_int(statement, 11, state.readAcknowledged ? 1 : 0);
    sqlite3_bind_int(statement, 12, state.deliverAcknowledged ? 1 : 0);
    if (!extension)
        sqlite3_bind_null(statement, 13);
    else
        bindText(statement, 13, *extension);
    bindBodies(statement, 14, message.bodies());
    if (message.wireId() == message.id())
        sqlite3_bind_null(statement, 16);
    else
        bindText(statement, 16, message.wireId());
}

bool ImHistoryStore::runChange(sqlite3_stmt* statement, bool needsRow)
{
    std::optional<bool> changed = stepChange(statement);
    return changed && (*changed || !needsRow);
}

std::optional<bool> ImHistoryStore::stepChange(sqlite3_stmt* statement)
{
    int code = sqlite3_step(statement);
    bool changed = sqlite3_changes(db_) > 0;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (code != SQLITE_DONE) {
        noteFailure(code, "writing the history");
        return std::nullopt;
    }
    return changed;
}

// Runs one lookup by (conversation, sender, wire id); mutex_ held. Nothing when it failed.
std::optional<bool> ImHistoryStore::findOrigin(sqlite3_stmt* statement, const ImMessage& message, int64_t* firstColumn)
{
    bindText(statement, 1, message.conversationId());
    bindText(statement, 2, message.sender());
    bindText(statement, 3, message.wireId());
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW && firstColumn)
        *firstColumn = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        noteFailure(code, "looking for a message");
        return std::nullopt;
    }
    return code == SQLITE_ROW;
}

// Steps a statement that returns the row's seq when it wrote one; mutex_ held.
int ImHistoryStore::stepReturningArrival(sqlite3_stmt* statement, ImMessage& message)
{
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
        message.setArrival(sqlite3_column_int64(statement, 0));
        code = sqlite3_step(statement);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return code;
}

ImHistoryStore::InsertResult ImHistoryStore::insert(ImMessage& message)
{
    Locked lock(*this);
    std::optional<bool> deleted = findOrigin(statements_->isDeleted, message);
    if (!deleted)
        return InsertResult::Failed;
    if (*deleted)
        return InsertResult::Deleted;
    bindMessage(statements_->insert, message);
    int64_t before = message.arrival();
    message.setArrival(0);
    int code = stepReturningArrival(statements_->insert, message);
    if (code != SQLITE_DONE) {
        message.setArrival(before);
        noteFailure(code, "storing a message");
        return InsertResult::Failed;
    }
    if (message.arrival() != 0)
        return InsertResult::Inserted;
    message.setArrival(before);
    // The id is held: by the same sender's same message, or by someone else's.
    std::optional<bool> same = findOrigin(statements_->sameOrigin, message);
    if (!same)
        return InsertResult::Failed;
    return *same ? InsertResult::AlreadyStored : InsertResult::IdTaken;
}

std::optional<int64_t> ImHistoryStore::heldTime(const ImMessage& message)
{
    Locked lock(*this);
    int64_t time = 0;
    std::optional<bool> found = findOrigin(statements_->sameOrigin, message, &time);
    return found.value_or(false) ? std::optional<int64_t>(time) : std::nullopt;
}

bool ImHistoryStore::save(ImMessage& message)
{
    Locked lock(*this);
    bindMessage(statements_->upsert, message);
    int code = stepReturningArrival(statements_->upsert, message);
    if (code != SQLITE_DONE) {
        noteFailure(code, "writing the history");
        return false;
    }
    return true;
}

bool ImHistoryStore::setDelivery(const std::string& id, ImDeliveryState state)
{
    Locked lock(*this);
    bindText(statements_->setDelivery, 1, id);
    sqlite3_bind_int64(statements_->setDelivery, 2, static_cast<int64_t>(state));
    return runChange(statements_->setDelivery, true);
}

bool ImHistoryStore::setReadLocally(const std::string& id, bool read)
{
    Locked lock(*this);
    bindText(statements_->setReadLocally, 1, id);
    sqlite3_bind_int(statements_->setReadLocally, 2, read ? 1 : 0);
    return runChange(statements_->setReadLocally, true);
}

bool ImHistoryStore::setReadAcknowledged(const std::string& id)
{
    Locked lock(*this);
    bindText(statements_->setReadAcknowledged, 1, id);
    return runChange(statements_->setReadAcknowledged, true);
}

std::optional<bool> ImHistoryStore::takeReceipt(const std::string& id, const std::string& peer,
                                                const std::string& account, bool read)
{
    Locked lock(*this);
    sqlite3_stmt* statement = read ? statements_->peerRead : statements_->peerDelivered;
    bindText(statement, 1, id);
    bindText(statement, 2, peer);
    bindText(statement, 3, account);
    return stepChange(statement);
}

bool ImHistoryStore::setExtension(const std::string& id, const Value& extension)
{
    Locked lock(*this);
    bindText(statements_->setExtension, 1, id);
    if (extension.isNil())
        sqlite3_bind_null(statements_->setExtension, 2);
    else
        bindText(statements_->setExtension, 2, extension.toJson());
    return runChange(statements_->setExtension, true);
}

bool ImHistoryStore::setBodies(const std::string& id, const std::vector<std::shared_ptr<ImMessageBody>>& bodies)
{
    Locked lock(*this);
    bindText(statements_->setBodies, 1, id);
    bindBodies(statements_->setBodies, 2, bodies);
    return runChange(statements_->setBodies, true);
}

bool ImHistoryStore::setAllReadLocally(const std::string& conversation, bool read)
{
    Locked lock(*this);
    if (read) {
        bindText(statements_->setAllUnreadRead, 1, conversation);
        return runChange(statements_->setAllUnreadRead, false);
    }
    bindText(statements_->setReceivedUnread, 1, conversation);
    return runChange(statements_->setReceivedUnread, false);
}

// The row goes and its (conversation, sender, wire id) stays, in one transaction: no road that
// brings the message again (the archive, offline storage, a resend) stores it again.
bool ImHistoryStore::deleteMessage(const std::string& id)
{
    Locked lock(*this);
    return deleteRemembering(statements_->rememberDeleted, statements_->deleteById, id, true);
}

bool ImHistoryStore::deleteMessages(const std::string& conversation)
{
    Locked lock(*this);
    return deleteRemembering(statements_->rememberDeletedOfConversation, statements_->deleteByConversation,
                             conversation, false);
}

bool ImHistoryStore::deleteRemembering(sqlite3_stmt* remember, sqlite3_stmt* remove, const std::string& key,
                                       bool needsRow)
{
    return inTransaction([&] {
        bindText(remember, 1, key);
        if (!runChange(remember, false))
            return false;
        bindText(remove, 1, key);
        return runChange(remove, needsRow);
    });
}

bool ImHistoryStore::inTransaction(const std::function<bool()>& change)
{
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        noteFailure(code, "writing the history");
        return false;
    }
    if (!change()) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        noteFailure(code, "writing the history");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// The archive position

std::optional<std::string> ImHistoryStore::archivePosition()
{
    Locked lock(*this);
    sqlite3_stmt* statement = statements_->readState;
    bindText(statement, 1, kArchivePositionKey);
    std::optional<std::string> position;
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        position = columnText(statement, 0);
    else if (code != SQLITE_DONE)
        noteFailure(code, "reading the archive position");
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (position && position->empty())
        position.reset();
    return position;
}

bool ImHistoryStore::setArchivePosition(const std::string& position)
{
    Locked lock(*this);
    bindText(statements_->writeState, 1, kArchivePositionKey);
    bindText(statements_->writeState, 2, position);
    return runChange(statements_->writeState, false);
}

// Conversations

bool ImHistoryStore::addConversation(const std::string& peer, ImChatType type)
{
    Locked lock(*this);
    bindText(statements_->addConversation, 1, peer);
    sqlite3_bind_int64(statements_->addConversation, 2, type);
    return runChange(statements_->addConversation, false);
}

bool ImHistoryStore::deleteConversation(const std::string& peer)
{
    Locked lock(*this);
    bindText(statements_->deleteConversation, 1, peer);
    return runChange(statements_->deleteConversation, false);
}

std::vector<ImHistoryStore::ConversationRecord> ImHistoryStore::conversations()
{
    Locked lock(*this);
    sqlite3_stmt* statement = statements_->listConversations;
    std::vector<ConversationRecord> records;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        records.push_back({columnText(statement, 0), sqlite3_column_int64(statement, 1)});
    if (code != SQLITE_DONE) {
        noteFailure(code, "reading conversations");
        records.clear();
    }
    sqlite3_reset(statement);
    return records;
}

// Errors and links

void ImHistoryStore::noteFailure(int code, const char* what)
{
    std::string text = std::string(what) + ": " + reasonFor(db_, code);
    int errorCode = isDamage(code) ? ImError::HistoryUnreadable : ImError::HistoryWriteFailed;
    lastError_ = ImError{errorCode, text};
    std::fprintf(stderr, "im: %s\n", text.c_str());
    if (isDamage(code))
        damaged_ = true;
}

// Damage found after opening is handled as at opening: the file (with its WAL) is set aside as it
// was found and a new, empty history takes its place on the same connection object, so that every
// holder of this store goes on with the new one. Called at the end of the call that found it, once
// its statements are reset.
void ImHistoryStore::replaceDamaged()
{
    damaged_ = false;
    const char* named = sqlite3_db_filename(db_, "main");
    std::string path = named ? named : "";
    if (path.empty())
        return;  // in memory: nothing to set aside
    // Closing would carry the WAL's pages into the damaged file: it is kept as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    statements_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    std::string aside = moveAside(path);
    std::string problem = "the message history at " + path + " is damaged (" + lastError_->description + ")";
    std::shared_ptr<ImHistoryStore> fresh;
    if (aside.empty()) {
        problem += "; it cannot be moved aside, and this session keeps its history in memory only";
        fresh = openInMemory();
    } else {
        problem += "; it was kept as " + aside + " and a new, empty history begun";
        fresh = open(path).store;
    }
    std::fprintf(stderr, "im: %s\n", problem.c_str());
    std::swap(db_, fresh->db_);
    std::swap(statements_, fresh->statements_);
    lastError_ = ImError{ImError::HistoryUnreadable, problem};
}

void ImHistoryStore::setReplacedHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    replaced_ = std::move(handler);
}

ImHistoryStore::Locked::Locked(ImHistoryStore& store) : store_(store), lock_(store.mutex_) {}

ImHistoryStore::Locked::~Locked()
{
    if (!store_.damaged_)
        return;
    store_.replaceDamaged();
    std::function<void()> replaced = store_.replaced_;
    lock_.unlock();
    if (replaced)
        replaced();
}

std::optional<ImError> ImHistoryStore::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

ImMessage::ExtensionSaver ImHistoryStore::extensionSaver()
{
    std::weak_ptr<ImHistoryStore> weak = weak_from_this();
    return [weak](const std::string& id, const Value& extension) {
        std::shared_ptr<ImHistoryStore> store = weak.lock();
        return store && store->setExtension(id, extension);
    };
}
