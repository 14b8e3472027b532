#pragma once

// The XMPP server a test runs against, in a folder of the test's: the local Prosody, or ejabberd,
// which a deployment that outgrows one machine runs clustered behind the same option. Every account
// gets the password "secret". The server stops when the object goes.

#include "service/im/EjabberdServer.h"
#include "service/im/ProsodyServer.h"

#include <optional>
#include <string>
#include <vector>

enum class XmppServerKind { Prosody, Ejabberd };

inline const char* nameOf(XmppServerKind kind)
{
    return kind == XmppServerKind::Prosody ? "Prosody" : "Ejabberd";
}

class XmppTestServer {
public:
    XmppTestServer(XmppServerKind kind, const std::string& folder)
    {
        if (kind == XmppServerKind::Prosody)
            prosody_.emplace(folder);
        else
            ejabberd_.emplace(folder);
    }
    XmppTestServer(const XmppTestServer&) = delete;
    XmppTestServer& operator=(const XmppTestServer&) = delete;

    // Creates the accounts and starts the server (again, after a kill); an error text, or nothing on success.
    std::optional<std::string> start(const std::vector<std::string>& accounts = {})
    {
        for (const std::string& account : accounts) {
            auto error = prosody_ ? prosody_->createAccount(account, "secret") : ejabberd_->addAccount(account, "secret");
            if (error)
                return error;
        }
        return prosody_ ? prosody_->start() : ejabberd_->start();
    }
    // Kills the server at once, as a crash would.
    void kill() { prosody_ ? prosody_->kill() : ejabberd_->kill(); }
    // Stops the server where it is, connections open, as a hung one would; resume() carries on.
    void pause() { prosody_ ? prosody_->pause() : ejabberd_->pause(); }
    void resume() { prosody_ ? prosody_->resume() : ejabberd_->resume(); }
    // Stops the server in order, as its operator would: what it keeps is on disk (ejabberd writes its
    // database lazily, so a kill can lose the last changes).
    void stop() { prosody_ ? prosody_->stop() : ejabberd_->stop(); }
    std::string host() const { return prosody_ ? prosody_->host() : ejabberd_->host(); }
    int port() const { return prosody_ ? prosody_->port() : ejabberd_->port(); }

private:
    std::optional<ProsodyServer> prosody_;
    std::optional<EjabberdServer> ejabberd_;
};
