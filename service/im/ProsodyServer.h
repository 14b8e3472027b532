#pragma once

// ProsodyServer runs Debian's Prosody as a child process: the local messaging server that `corvel`
// and the tests chat through. It writes its own configuration into its own folder (listening on
// 127.0.0.1 only, on a free port, plain text on loopback, accounts stored by Prosody itself, stream
// management, offline storage and the message archive (XEP-0313, in SQLite) on, our word-filter
// module loaded, chat rooms that tell their occupants who is behind each nickname), starts prosody,
// and creates accounts with prosodyctl. Its file share takes attachments over HTTP on a second port.
// Every wait is bounded: a missing or failing prosody gives an error text, never a hang.
//
// Ownership: owns the child process; destroying the object stops it. The folder is the caller's
// and outlives a stop, so a restart on the same folder keeps the accounts and the messages waiting for them. Threads:
// use from one thread.

#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <sys/types.h>
#include <vector>

class ProsodyServer {
public:
    // The XMPP domain of every account: user@localhost.
    static constexpr const char* kDomain = "localhost";
    // The concierge's account, which the app's chat talks to.
    static constexpr const char* kConciergeAccount = "corvel_customerservice";

    explicit ProsodyServer(std::string folder);
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // Starts prosody and waits (at most `timeout`) until it takes connections. The first start picks
    // a free port; later ones reuse it. Returns an error text, or nothing on success.
    std::optional<std::string> start(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Asks prosody to stop and waits for it, killing it when it takes too long.
    void stop();
    // Kills prosody at once, as a crash would; for tests of a dropped connection.
    void kill();
    // Stops prosody where it is (SIGSTOP), as a hung server or a dead network would: connections
    // stay open, the kernel still takes what is sent, nothing answers. For tests of a connection
    // that stops answering; resume() carries on.
    void pause();
    void resume();
    bool isRunning() const { return child_ > 0; }
    // Whether something on 127.0.0.1 takes connections on `port`.
    static bool isListening(int port);
    // Whether the server answers the opening of an XMPP stream within `limit`. A stopped or hung
    // prosody still has its connections taken by the kernel, so only an answer tells that it runs.
    bool answers(std::chrono::milliseconds limit) const;

    // Creates the account `user`@kDomain, or sets its password when it exists. Returns an error text,
    // or nothing on success. Works whether prosody runs or not.
    std::optional<std::string> createAccount(const std::string& user, const std::string& password);
    // An account's name and password.
    using Account = std::pair<std::string, std::string>;
    // Starts prosody as start() does, with `accounts` there: those an earlier call (or createAccount)
    // made in this folder with the same password, and that the server still holds, are left as they
    // are; the others are created at once, side by side with each other and with prosody's start.
    // Returns the first error text, or nothing on success.
    std::optional<std::string> startWithAccounts(const std::vector<Account>& accounts,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // The account's next message (one with a text or attachment) is refused with `code`: 1015
    // (ImError::ForbiddenWords) as a policy violation, any other as an error that carries the code.
    // Returns an error text, or nothing on success.
    std::optional<std::string> refuseNextMessage(const std::string& user, int code);

    // The words our filter module refuses; written into the configuration, so set them before start().
    void setForbiddenWords(std::vector<std::string> words) { forbiddenWords_ = std::move(words); }

    int port() const { return port_; }
    // The file share (HTTP upload, XEP-0363) serves on this port of 127.0.0.1 under this domain.
    int httpPort() const { return httpPort_; }
    static std::string fileShareDomain() { return std::string("upload.") + kDomain; }
    // The largest attachment the file share takes.
    static constexpr long kFileShareLimit = 32L << 20;
    // "127.0.0.1:<port>", as `corvel --im-host` takes it.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& folder() const { return folder_; }
    std::string logFile() const { return folder_ + "/prosody.log"; }
    // What prosody logged since the last start() began, for a person: its errors, each said whole
    // (the entry's line, without the traceback under it), then where the whole log is.
    std::string whatItSaid() const;
    // The error entries of `log` (prosody's log format: "DATE SOURCE<tab>LEVEL<tab>TEXT"), each a
    // line, at most `most` of them, the first first.
    static std::vector<std::string> errorEntries(std::string_view log, size_t most);
    // The message archive's SQLite file (Prosody's table prosodyarchive), which tests count copies in.
    std::string archiveFile() const { return folder_ + "/data/archive.sqlite"; }

private:
    std::string configFile() const { return folder_ + "/prosody.cfg.lua"; }
    std::string refusalsFolder() const { return folder_ + "/refusals"; }
    std::optional<std::string> choosePorts();
    std::optional<std::string> prepareArchive() const;
    std::optional<std::string> writeConfig() const;
    // prosodyctl setting `user`'s password, started in `pid`; finishRegistration waits for it.
    std::optional<std::string> startRegistration(const std::string& user, const std::string& password, pid_t& pid);
    std::optional<std::string> finishRegistration(pid_t pid, const Account& account);
    // What this folder's registrations left: one line for each account, its name and a digest of
    // its password. An account counts as there only when prosody's own file of it is there too.
    std::string registeredFile() const { return folder_ + "/accounts.registered"; }
    bool isRegistered(const Account& account) const;
    void noteRegistered(const Account& account) const;
    bool childExited();
    // Waits until prosody itself listens on both ports; `portTaken` tells that another program
    // listens on one of them.
    std::optional<std::string> waitUntilListening(std::chrono::steady_clock::time_point deadline, bool& portTaken);
    std::string logSinceStart() const;

    std::string folder_;
    std::vector<std::string> forbiddenWords_;
    int port_ = 0;
    int httpPort_ = 0;
    bool started_ = false;  // once started, the ports stay: the clients know them
    std::uintmax_t logStart_ = 0;  // the log's size when the last start began
    pid_t child_ = 0;
};
