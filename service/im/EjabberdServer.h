#pragma once

// EjabberdServer runs Debian's ejabberd as a child process: the clustering XMPP server that a
// deployment outgrowing one machine would put behind `corvel --im-host`, here to show that the
// client speaks to it as it does to Prosody. It writes its configuration into its own folder
// (listening on 127.0.0.1 only, on a free port, plain text on loopback, stream management, offline
// storage, the message archive and chat rooms on), keeps its database (Mnesia) and log there, and
// runs the Erlang machine without distribution, so that no port mapper (epmd) outlives it. Its
// accounts are registered as it starts: add them before start(). Every wait is bounded.
//
// Ownership: owns the child process; destroying the object stops it. The folder is the caller's.
// Threads: use from one thread.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class EjabberdServer {
public:
    // The XMPP domain of every account: user@localhost.
    static constexpr const char* kDomain = "localhost";

    explicit EjabberdServer(std::string folder);
    ~EjabberdServer();
    EjabberdServer(const EjabberdServer&) = delete;
    EjabberdServer& operator=(const EjabberdServer&) = delete;

    // Registers `user`@kDomain with `password` at the next start. Returns an error text for a name or
    // password it cannot pass on safely.
    std::optional<std::string> addAccount(const std::string& user, const std::string& password);
    // Starts ejabberd and waits (at most `timeout`) until it takes connections and holds the accounts.
    // Returns an error text, or nothing on success.
    std::optional<std::string> start(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Asks ejabberd to stop and waits for it, killing it when it takes too long.
    void stop();
    // Kills ejabberd at once, as a crash would; for tests of a dropped connection.
    void kill();
    // Stops the Erlang machine where it is (SIGSTOP), as a hung server would; resume() carries on.
    void pause();
    void resume();

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string logFile() const { return folder_ + "/ejabberd.log"; }

private:
    std::optional<std::string> writeConfig() const;
    std::string registrations() const;  // the Erlang that registers the accounts, then says so

    std::string folder_;
    std::vector<std::pair<std::string, std::string>> accounts_;
    int port_ = 0;
    pid_t child_ = 0;
};
