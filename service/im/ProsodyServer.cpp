#include "service/im/ProsodyServer.h"

#include "core/net/sha1.h"
#include "platform/foundation/SystemError.h"
#include "service/im/ChildProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Our own Prosody modules (the word filter) live with the app's resources.
const char* kModuleFolder = CORVEL_RESOURCE_DIR "/prosody";

std::string luaString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

namespace {

// A socket connected to `port` of 127.0.0.1; -1 when nothing there takes the connection.
int connectToLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

bool ProsodyServer::isListening(int port)
{
    int fd = connectToLoopback(port);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

bool ProsodyServer::answers(std::chrono::milliseconds limit) const
{
    int fd = connectToLoopback(port_);
    if (fd < 0)
        return false;
    const std::string opening = std::string("<?xml version='1.0'?><stream:stream to='") + kDomain +
                                "' version='1.0' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
    bool answered = false;
    if (::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL) == ssize_t(opening.size())) {
        pollfd reply{fd, POLLIN, 0};
        char byte = 0;
        answered = ::poll(&reply, 1, int(limit.count())) == 1 && ::recv(fd, &byte, 1, 0) == 1;
    }
    ::close(fd);
    return answered;
}

ProsodyServer::ProsodyServer(std::string folder) : folder_(std::move(folder)) {}

ProsodyServer::~ProsodyServer()
{
    stop();
}

std::optional<std::string> ProsodyServer::writeConfig() const
{
    std::error_code error;
    std::filesystem::create_directories(folder_ + "/data", error);
    std::filesystem::create_directories(folder_ + "/certs", error);
    if (error)
        return "cannot create " + folder_ + ": " + error.message();
    if (auto archiveError = prepareArchive())
        return archiveError;
    // Put in place whole: a registration running beside prosody's start reads it meanwhile.
    const std::string written = configFile() + ".new";
    std::ofstream config(written, std::ios::trunc);
    std::string words;
    for (const std::string& word : forbiddenWords_)
        words += luaString(word) + ", ";
    // Loopback only and no TLS: nothing leaves this machine, and certificates would only be in the
    // way of a local stand-in. Accounts are created by prosodyctl, never by the clients.
    config << "pidfile = " << luaString(folder_ + "/prosody.pid") << "\n"
           << "data_path = " << luaString(folder_ + "/data") << "\n"
           << "certificates = " << luaString(folder_ + "/certs") << "\n"
           << "plugin_paths = { " << luaString(kModuleFolder) << " }\n"
           << "run_as_root = " << (::geteuid() == 0 ? "true" : "false") << "\n"
           << "daemonize = false\n"
           << "interfaces = { \"127.0.0.1\" }\n"
           << "local_interfaces = { \"127.0.0.1\" }\n"
           << "c2s_ports = { " << port_ << " }\n"
           << "c2s_interfaces = { \"127.0.0.1\" }\n"
           << "c2s_direct_tls_ports = { }\n"
           << "legacy_ssl_ports = { }\n"
           << "s2s_ports = { }\n"
           << "c2s_require_encryption = false\n"
           << "allow_unencrypted_plain_auth = true\n"
           << "allow_registration = false\n"
           << "authentication = \"internal_hashed\"\n"
           << "log = { { levels = { min = \"info\" }, to = \"file\", filename = " << luaString(logFile()) << " } }\n"
           << "modules_enabled = { \"roster\", \"saslauth\", \"disco\", \"ping\", \"smacks\", \"offline\","
              " \"mam\", \"posix\", \"corvel_word_filter\", \"corvel_sqlite_tuning\" }\n"
           // The message archive in SQLite: Prosody's own file archive rewrites the whole file every 1%
           // of its item limit once full, which slows an account's traffic fifty-fold.
           << "default_storage = \"internal\"\n"
           << "storage = { archive = \"sql\" }\n"
           << "sql = { driver = \"SQLite3\", database = " << luaString(archiveFile()) << " }\n"
           << "archive_expires_after = \"1w\"\n"
           << "modules_disabled = { \"s2s\", \"tls\" }\n"
           << "smacks_hibernation_time = 60\n"
           // Chat stanzas are small and answer each other: Nagle's wait would add tens of milliseconds.
           << "network_settings = { nagle = false }\n"
           << "corvel_forbidden_words = { " << words << "}\n"
           << "corvel_refusals_folder = " << luaString(refusalsFolder()) << "\n"
           // Attachments go up and come down over plain HTTP on a port of their own, on loopback too;
           // the addresses the server hands out name it by address, since no name resolves here.
           << "http_ports = { " << httpPort_ << " }\n"
           << "http_interfaces = { \"127.0.0.1\" }\n"
           << "https_ports = { }\n"
           << "http_external_url = \"http://127.0.0.1:" << httpPort_ << "/\"\n"
           << "http_default_host = " << luaString(fileShareDomain()) << "\n"
           << "VirtualHost \"" << kDomain << "\"\n"
           // Chat rooms: a room comes into being when its first occupant joins, open at once (no
           // configuration step), and its first occupant owns it. Rooms are not anonymous: every
           // occupant learns who is behind each nickname, which is how the app knows the concierge
           // there from someone who took its name.
           << "Component \"conference." << kDomain << "\" \"muc\"\n"
           << "    muc_room_locking = false\n"
           << "    muc_room_default_public_jids = true\n"
           << "Component " << luaString(fileShareDomain()) << " \"http_file_share\"\n"
           << "    http_file_share_size_limit = " << kFileShareLimit << "\n"
           << "    http_file_share_daily_quota = " << kFileShareLimit * 64 << "\n";
    config.close();
    std::error_code renameError;
    if (config)
        std::filesystem::rename(written, configFile(), renameError);
    if (!config || renameError)
        return "cannot write " + configFile();
    return std::nullopt;
}

std::optional<std::string> ProsodyServer::prepareArchive() const
{
    // Write-ahead logging is a property of the file, and the server cannot switch it on: its
    // connection always holds a transaction open. Without it every archived message waits for the disk.
    sqlite3* db = nullptr;
    int result = sqlite3_open(archiveFile().c_str(), &db);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    if (db && SystemError::isDiskFull(sqlite3_system_errno(db)))
        message = SystemError::diskFull;
    sqlite3_close(db);
    if (result != SQLITE_OK)
        return "cannot prepare the message archive " + archiveFile() + ": " + message;
    return std::nullopt;
}

std::optional<std::string> ProsodyServer::start(std::chrono::milliseconds timeout)
{
    if (child_ > 0)
        return std::nullopt;
    std::optional<std::string> prosody = ChildProcess::findProgram("prosody");
    if (!prosody)
        return "prosody is not installed (tools/install-deps.sh installs the Debian package prosody)";
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Another program may bind a port between our pick and prosody's bind: a first start then picks
    // again, a few times at most.
    for (int attempt = 1;; ++attempt) {
        if (auto error = choosePorts())
            return error;
        if (auto error = writeConfig())
            return error;
        std::error_code noLog;
        logStart_ = std::filesystem::file_size(logFile(), noLog);
        if (noLog)
            logStart_ = 0;
        child_ = ChildProcess::spawn({*prosody, "-F", "--config", configFile()}, folder_ + "/prosody.out");
        if (child_ == 0)
            return "cannot start " + *prosody;
        bool portTaken = false;
        std::optional<std::string> error = waitUntilListening(deadline, portTaken);
        if (!error) {
            started_ = true;
            return std::nullopt;
        }
        if (!portTaken || started_ || attempt == 3)
            return error;
        port_ = 0;
        httpPort_ = 0;
    }
}

std::optional<std::string> ProsodyServer::waitUntilListening(std::chrono::steady_clock::time_point deadline,
                                                             bool& portTaken)
{
    // Prosody only logs a port that it cannot bind and runs on without it: whoever listens there
    // instead must never pass for it.
    while (!ChildProcess::listensOn(child_, port_) || !ChildProcess::listensOn(child_, httpPort_)) {
        for (int port : {port_, httpPort_}) {
            if (isListening(port) && !ChildProcess::listensOn(child_, port)) {
                kill();
                portTaken = true;
                return "port " + std::to_string(port) + " of 127.0.0.1 is taken by another program";
            }
        }
        if (childExited())
            return "prosody stopped while starting. " + whatItSaid();
        if (std::chrono::steady_clock::now() >= deadline) {
            kill();
            return "prosody did not listen on port " + std::to_string(port_) + " in time. " + whatItSaid();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<std::string> ProsodyServer::choosePorts()
{
    if (port_ == 0)
        port_ = ChildProcess::freeLoopbackPort();
    for (int attempt = 0; attempt < 10 && (httpPort_ == 0 || httpPort_ == port_); ++attempt)
        httpPort_ = ChildProcess::freeLoopbackPort();
    if (port_ == 0 || httpPort_ == 0 || httpPort_ == port_)
        return "no free port on 127.0.0.1";
    return std::nullopt;
}

std::optional<std::string> ProsodyServer::refuseNextMessage(const std::string& user, int code)
{
    std::error_code error;
    std::filesystem::create_directories(refusalsFolder(), error);
    std::ofstream file(refusalsFolder() + "/" + user, std::ios::trunc);
    file << code << "\n";
    file.close();
    if (error || !file)
        return "cannot write " + refusalsFolder() + "/" + user;
    return std::nullopt;
}

bool ProsodyServer::childExited()
{
    if (child_ <= 0 || !ChildProcess::waitForExit(child_, std::chrono::milliseconds(0)))
        return false;
    child_ = 0;
    return true;
}

void ProsodyServer::stop()
{
    if (child_ <= 0)
        return;
    ChildProcess::stop(child_, std::chrono::seconds(5));
    child_ = 0;
}

void ProsodyServer::kill()
{
    if (child_ <= 0)
        return;
    ::kill(child_, SIGKILL);
    ChildProcess::waitForExit(child_, std::chrono::seconds(5));
    child_ = 0;
}

void ProsodyServer::pause()
{
    ChildProcess::pause(child_);
}

void ProsodyServer::resume()
{
    ChildProcess::resume(child_);
}

std::optional<std::string> ProsodyServer::createAccount(const std::string& user, const std::string& password)
{
    pid_t pid = 0;
    if (auto error = startRegistration(user, password, pid))
        return error;
    return finishRegistration(pid, {user, password});
}

std::optional<std::string> ProsodyServer::startWithAccounts(const std::vector<Account>& accounts,
                                                            std::chrono::milliseconds timeout)
{
    std::vector<std::pair<pid_t, Account>> registering;
    std::optional<std::string> error;
    for (const Account& account : accounts) {
        if (isRegistered(account))
            continue;
        pid_t pid = 0;
        error = startRegistration(account.first, account.second, pid);
        if (error)
            break;
        registering.emplace_back(pid, account);
    }
    if (!error)
        error = start(timeout);
    // Every registration under way is waited for, also after a failure: none is left running.
    for (const auto& [pid, account] : registering) {
        auto failure = finishRegistration(pid, account);
        if (!error)
            error = failure;
    }
    return error;
}

std::optional<std::string> ProsodyServer::startRegistration(const std::string& user, const std::string& password,
                                                            pid_t& pid)
{
    std::optional<std::string> prosodyctl = ChildProcess::findProgram("prosodyctl");
    if (!prosodyctl)
        return "prosodyctl is not installed (tools/install-deps.sh installs the Debian package prosody)";
    if (user.empty() || password.empty() || user.find_first_of("@/ \"'&<>:") != std::string::npos)
        return "not a usable account name or password: " + user;
    if (auto error = choosePorts())
        return error;
    if (auto error = writeConfig())
        return error;
    pid = ChildProcess::spawn({*prosodyctl, "--config", configFile(), "register", user, kDomain, password},
                              folder_ + "/prosodyctl.out");
    if (pid == 0)
        return "cannot start " + *prosodyctl;
    return std::nullopt;
}

std::optional<std::string> ProsodyServer::finishRegistration(pid_t pid, const Account& account)
{
    int status = 0;
    if (!ChildProcess::waitForExit(pid, std::chrono::seconds(15), &status)) {
        ::kill(pid, SIGKILL);
        ChildProcess::waitForExit(pid, std::chrono::seconds(5));
        return "prosodyctl did not finish creating " + account.first;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "prosodyctl could not create " + account.first;
    noteRegistered(account);
    return std::nullopt;
}

namespace {

// The digest a note of a registration keeps of the account's password.
std::string passwordDigest(const ProsodyServer::Account& account)
{
    std::string both = account.first + "\n" + account.second;
    uint8_t digest[kSha1DigestSize];
    Sha1_digest(both.data(), both.size(), digest);
    char hex[kSha1HexSize];
    return Sha1Digest_toStr(digest, hex);
}

// Prosody's file name for a node: every character but letters and digits as %xx.
std::string prosodyFileName(const std::string& node)
{
    static const char* digits = "0123456789abcdef";
    std::string name;
    for (unsigned char c : node) {
        if (std::isalnum(c)) {
            name += char(c);
            continue;
        }
        name += '%';
        name += digits[c >> 4];
        name += digits[c & 15];
    }
    return name;
}

}  // namespace

bool ProsodyServer::isRegistered(const Account& account) const
{
    std::error_code error;
    std::string held = folder_ + "/data/" + kDomain + "/accounts/" + prosodyFileName(account.first) + ".dat";
    if (!std::filesystem::is_regular_file(held, error))
        return false;
    std::ifstream notes(registeredFile());
    std::string line;
    std::string wanted = account.first + " " + passwordDigest(account);
    while (std::getline(notes, line)) {
        if (line == wanted)
            return true;
    }
    return false;
}

void ProsodyServer::noteRegistered(const Account& account) const
{
    // Rewritten whole and put in place at once: a note cut short would only cost a registration,
    // but a torn line must never match another password.
    std::ifstream notes(registeredFile());
    std::string kept;
    std::string line;
    while (std::getline(notes, line)) {
        if (line.substr(0, line.find(' ')) != account.first)
            kept += line + "\n";
    }
    notes.close();
    kept += account.first + " " + passwordDigest(account) + "\n";
    std::string written = registeredFile() + ".new";
    std::ofstream out(written, std::ios::trunc);
    out << kept;
    out.close();
    std::error_code error;
    if (out)
        std::filesystem::rename(written, registeredFile(), error);
}

std::string ProsodyServer::logSinceStart() const
{
    // Its start says what went wrong within a few lines; a log grown larger since is read from its end.
    constexpr std::uintmax_t kMostBytes = 64 * 1024;
    std::ifstream log(logFile(), std::ios::binary | std::ios::ate);
    std::streamoff size = log.tellg();
    if (!log || size <= std::streamoff(logStart_))
        return {};
    std::streamoff start = std::max(std::streamoff(logStart_), size - std::streamoff(kMostBytes));
    log.seekg(start);
    std::string text(size_t(size - start), '\0');
    log.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(log.gcount()));
    // A read that began inside a line begins with the next one.
    if (start > std::streamoff(logStart_)) {
        size_t lineEnd = text.find('\n');
        text.erase(0, lineEnd == std::string::npos ? text.size() : lineEnd + 1);
    }
    return text;
}

std::vector<std::string> ProsodyServer::errorEntries(std::string_view log, size_t most)
{
    std::vector<std::string> entries;
    while (!log.empty() && entries.size() < most) {
        size_t end = std::min(log.find('\n'), log.size());
        std::string_view line = log.substr(0, end);
        log.remove_prefix(std::min(end + 1, log.size()));
        // A line that begins with white space continues the entry above it (a traceback).
        if (line.empty() || line.front() == ' ' || line.front() == '\t')
            continue;
        size_t levelStart = line.find('\t');
        size_t levelEnd = levelStart == std::string_view::npos ? levelStart : line.find('\t', levelStart + 1);
        if (levelEnd != std::string_view::npos && line.substr(levelStart + 1, levelEnd - levelStart - 1) == "error")
            entries.emplace_back(line);
    }
    return entries;
}

std::string ProsodyServer::whatItSaid() const
{
    constexpr size_t kMostEntries = 5;
    std::string log = logSinceStart();
    std::vector<std::string> said = errorEntries(log, kMostEntries);
    std::string out = said.empty() ? "" : "prosody said:\n";
    for (const std::string& entry : said)
        out += "  " + entry + "\n";
    return out + "(prosody's log: " + logFile() + ")";
}
