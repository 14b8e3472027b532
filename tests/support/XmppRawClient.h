#pragma once

// A bare libstrophe client for tests that need to say what the app's transport never says (a room
// owner who kicks or destroys): it sends XML as written and runs on the test's thread while a
// test waits for it.

#include "platform/im/XmppTransport.h"

#include <strophe.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class XmppRawClient {
public:
    XmppRawClient(int port, const std::string& jid, const std::string& password)
    {
        xmpp_initialize();
        conn_ = xmpp_conn_new(ctx_);
        xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_DISABLE_TLS);
        xmpp_conn_set_jid(conn_, jid.c_str());
        xmpp_conn_set_pass(conn_, password.c_str());
        xmpp_handler_add(conn_, onStanza, nullptr, nullptr, nullptr, this);
        xmpp_conn_set_sockopt_callback(conn_, onSocket);
        std::lock_guard work(libstropheWork());
        opening = this;
        xmpp_connect_client(conn_, "127.0.0.1", (unsigned short)port, onConnection, this);
    }
    ~XmppRawClient()
    {
        {
            std::lock_guard work(libstropheWork());
            xmpp_disconnect(conn_);
        }
        runUntil([&] { return xmpp_conn_is_disconnected(conn_) != 0; });
        xmpp_conn_release(conn_);
        xmpp_ctx_free(ctx_);
    }
    XmppRawClient(const XmppRawClient&) = delete;
    XmppRawClient& operator=(const XmppRawClient&) = delete;

    bool waitForConnection() { return runUntil([&] { return connected_; }); }
    // Queued: it goes out, and what the server sends comes in, while the client runs (runUntil, pump).
    void send(const std::string& xml)
    {
        std::lock_guard work(libstropheWork());
        xmpp_send_raw_string(conn_, "%s", xml.c_str());
    }
    // Runs the client once, without waiting: for a test that waits on something else meanwhile.
    void pump() { runOnce(); }
    // Whether a stanza holding `text` has come in (everything received is kept as XML).
    bool received(const std::string& text) const { return received_.find(text) != std::string::npos; }
    const std::string& receivedText() const { return received_; }
    // The stanzas that have come in holding `text`, each as XML.
    std::vector<std::string> stanzasWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& stanza : stanzas_) {
            if (stanza.find(text) != std::string::npos)
                found.push_back(stanza);
        }
        return found;
    }
    // How many times `text` is in what has come in.
    size_t count(const std::string& text) const
    {
        size_t found = 0;
        for (size_t at = received_.find(text); at != std::string::npos; at = received_.find(text, at + text.size()))
            ++found;
        return found;
    }

    // Runs the client until `condition` holds, at most a minute (the server may be slow under load).
    bool runUntil(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            runOnce();
            // The wait is outside the lock, so that the app's transport takes its turns meanwhile.
            pollfd readable{socket_, POLLIN, 0};
            ::poll(&readable, socket_ >= 0 ? 1 : 0, 10);
        }
        return true;
    }

private:
    void runOnce()
    {
        std::lock_guard work(libstropheWork());
        opening = this;
        xmpp_run_once(ctx_, 0);
    }
    // libstrophe hands over the socket it made through this callback, which names no user data: the
    // client that is calling into the library on this thread is the one.
    static inline thread_local XmppRawClient* opening = nullptr;
    static int onSocket(xmpp_conn_t*, void* socket)
    {
        if (opening)
            opening->socket_ = *static_cast<int*>(socket);
        return 0;
    }
    static void onConnection(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* userdata)
    {
        static_cast<XmppRawClient*>(userdata)->connected_ = event == XMPP_CONN_CONNECT;
    }
    static int onStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata)
    {
        auto* self = static_cast<XmppRawClient*>(userdata);
        char* text = nullptr;
        size_t length = 0;
        if (xmpp_stanza_to_text(stanza, &text, &length) == XMPP_EOK) {
            self->received_.append(text, length);
            self->stanzas_.emplace_back(text, length);
            xmpp_free(self->ctx_, text);
        }
        return 1;
    }

    xmpp_ctx_t* ctx_ = xmpp_ctx_new(nullptr, nullptr);
    xmpp_conn_t* conn_ = nullptr;
    int socket_ = -1;
    bool connected_ = false;
    std::string received_;
    std::vector<std::string> stanzas_;
};
