#pragma once

// XmppArchive is the catch-up from the server's message archive (XEP-0313) after a log-in or a
// reconnection. With a position (the archive id of the newest item the history has taken in) it
// reads forward from it (result set management, RSM `after`), oldest page first, in rounds of at
// most kMostPages pages of kPageSize: each round is handed over before the next is asked for, and
// the position moves to the round's last item. Without a position (a history from before positions
// were kept, or a server that no longer knows the one kept) it reads forward, in the same rounds,
// what the archive holds since a given time, and the position becomes the newest item read. With
// nothing held at all it reads one round only, newest page first, so that the bound keeps the
// newest messages. Rounds after the first carry on where the one before ended: the archive's order
// runs through a whole catch-up.
// The transport reads each archived message into an ImMessage and hands it over with add().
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
    // The archive stamps messages with the server's clock, the history with the sender's: a catch-up
    // by time starts this much before the newest message held, and what comes twice is dropped.
    static constexpr int64_t kClockMarginMs = 5 * 60 * 1000;

    XmppArchive() = default;
    XmppArchive(const XmppArchive&) = delete;
    XmppArchive& operator=(const XmppArchive&) = delete;

    // Starts a catch-up after the archive item `position` when there is one, else of what came
    // after `newestHeldMs` (everything the pages reach when nothing is held), and returns the
    // first query.
    _xmpp_stanza_t* begin(_xmpp_ctx_t* ctx, std::optional<std::string> position, std::optional<int64_t> newestHeldMs);
    bool isCatchingUp() const { return !queryId_.empty(); }
    void cancel();

    // The archived message inside `stanza` when it is a result of our query (which comes from our
    // own bare JID or from no address); null otherwise. `stamp` gets the archive's time of it.
    _xmpp_stanza_t* archivedMessage(_xmpp_stanza_t* stanza, const std::string& ownBareJid, std::string& stamp) const;
    // A message of the page now arriving, in the page's order.
    void add(std::shared_ptr<ImMessage> message);

    // Whether `iq` answers the query under way (the transport has checked who answers).
    bool isAnswer(_xmpp_stanza_t* iq) const;
    // Takes the answer: the next page's query, or null when the round is over (an error answer, for
    // a server without an archive, ends it too; one to a query after a position the server does not
    // know starts the catch-up by time instead).
    _xmpp_stanza_t* next(_xmpp_ctx_t* ctx, _xmpp_stanza_t* iq);
    // The messages of a finished round in the archive's order (oldest first; one the history holds
    // already may be among them), and the position to keep once they are stored (nothing when no
    // item has been read); the archive forgets them.
    struct Round {
        std::vector<std::shared_ptr<ImMessage>> messages;
        std::optional<std::string> position;
        bool more = false;  // the archive holds more: resume() once these are stored
    };
    Round takeRound();
    // The first query of the next round of the catch-up whose round said `more`.
    _xmpp_stanza_t* resume(_xmpp_ctx_t* ctx);

private:
    enum class Direction { Forward, Backward };
    _xmpp_stanza_t* query(_xmpp_ctx_t* ctx, const std::string& cursor);

    Direction direction_ = Direction::Forward;
    std::string queryId_;
    std::optional<int64_t> startMs_;
    std::optional<int64_t> newestHeldMs_;
    int pages_ = 0;
    bool more_ = false;
    std::optional<std::string> position_;
    std::string cursor_;  // where the next round begins
    std::vector<std::shared_ptr<ImMessage>> page_;
    std::vector<std::shared_ptr<ImMessage>> collected_;  // the pages already in, oldest first
};
