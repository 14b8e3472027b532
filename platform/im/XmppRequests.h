#pragma once

// XmppRequests keeps the iq requests (get and set) the transport has sent and waits for answers to:
// for each its id and the entity it went to. An answer (result or error) counts only from that
// entity. Anyone on the server can send an iq to the account's full address, with any id: matched
// by id alone, a stranger's "result" handed us its own upload slot, or ended the archive catch-up
// with a position of its choosing. Ids are 128 random bits besides, so nobody answers a request it
// never saw; that is the second line, the addressee check is the first.
//
// A request sent without an addressee goes to the account itself, whose server answers it without
// an address or from the account's bare address; both can only be the server's, which stamps
// every other sender's address on what it routes.
//
// Ownership: owned by XmppTransport. Threads: the transport's thread only; the answer handlers
// run inside take().

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct _xmpp_stanza_t;

class XmppRequests {
public:
    using Clock = std::chrono::steady_clock;
    using OnAnswer = std::function<void(_xmpp_stanza_t* iq)>;

    XmppRequests() = default;
    XmppRequests(const XmppRequests&) = delete;
    XmppRequests& operator=(const XmppRequests&) = delete;

    // A new request id nobody can guess.
    static std::string newId();

    // The account's bare address ("alice@example.org"), which answers the requests sent without one.
    void setAccount(const std::string& bareJid) { account_ = bareJid; }

    // Waits for the answer to request `id`, sent to `to` (empty: to the account itself), until
    // `deadline` at the latest; `onAnswer` gets it, once.
    void expect(const std::string& id, const std::string& to, Clock::time_point deadline, OnAnswer onAnswer);
    // Takes an incoming iq of type result or error: true when it answered a request under way from
    // the entity it went to, and its handler ran. Anything else is dropped: an answer to nothing we
    // wait for, or one from someone else (logged, and counted).
    bool take(_xmpp_stanza_t* iq);
    // Forgets the requests whose deadline passed; their owners give up on them by their own clocks.
    void expire(Clock::time_point now);
    // Forgets every request: a new connection, where no answer to the old one can come.
    void clear() { waiting_.clear(); }

    // For tests: the ids waiting for an answer, and how many answers came from someone else.
    std::vector<std::string> idsUnderWay() const;
    size_t answersFromOthers() const { return answersFromOthers_; }

private:
    struct Waiting {
        std::string to;
        Clock::time_point deadline;
        OnAnswer onAnswer;
    };
    bool isFromAddressee(const std::string& from, const std::string& to) const;

    std::string account_;
    std::map<std::string, Waiting> waiting_;  // by request id
    size_t answersFromOthers_ = 0;
};
