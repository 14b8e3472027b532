#pragma once

// XmppArchive is the catch-up from the server's message archive (XEP-0313) after a log-in: it asks
// for what the archive holds since a given time, newest page first (result set management, pages of
// kPageSize, at most kMostPages of them), and gives back the archived messages oldest first. The
// transport reads each archived message into an ImMessage and hands it over with add().
//
// Ownership: owned by XmppTransport; the stanzas it makes are the caller's to send and release.
// Threads: the transport's thread only.

#include "platform/im/ImMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _xmpp_ctx_t;
struct _xmpp_stanza_t;

class XmppArchive {
public:
    static constexpr int kPageSize = 50;
    static constexpr int kMostPages = 20;
    // The archive stamps messages with the server's clock, the history with the sender's: the
    // catch-up starts this much before the newest message held, and what comes twice is dropped.
    static constexpr int64_t kClockMarginMs = 5 * 60 * 1000;

    XmppArchive() = default;
    XmppArchive(const XmppArchive&) = delete;
    XmppArchive& operator=(const XmppArchive&) = delete;

    // Starts a catch-up of what came after `newestHeldMs` (everything the pages reach when nothing
    // is held) and returns the first query.
    _xmpp_stanza_t* begin(_xmpp_ctx_t* ctx, std::optional<int64_t> newestHeldMs);
    bool isCatchingUp() const { return !queryId_.empty(); }
    void cancel();

    // The archived message inside `stanza` when it is a result of our query (which comes from our
    // own bare JID or from no address); null otherwise. `stamp` gets the archive's time of it.
    _xmpp_stanza_t* archivedMessage(_xmpp_stanza_t* stanza, const std::string& ownBareJid, std::string& stamp) const;
    // A message of the page now arriving, in the page's order.
    void add(std::shared_ptr<ImMessage> message);

    // Whether `iq` answers the query under way.
    bool isAnswer(_xmpp_stanza_t* iq) const;
    // Takes the answer: the next page's query, or null when the catch-up is over (an error answer,
    // for a server without an archive, ends it too).
    _xmpp_stanza_t* next(_xmpp_ctx_t* ctx, _xmpp_stanza_t* iq);
    // The messages of a finished catch-up, oldest first; the archive forgets them.
    std::vector<std::shared_ptr<ImMessage>> takeMessages();

private:
    _xmpp_stanza_t* query(_xmpp_ctx_t* ctx, const std::string& before);

    std::string queryId_;
    std::optional<int64_t> startMs_;
    int pages_ = 0;
    uint64_t nextNumber_ = 1;
    std::vector<std::shared_ptr<ImMessage>> page_;
    std::vector<std::shared_ptr<ImMessage>> collected_;  // the pages already in, oldest first
};
