#pragma once

// XmppLiveness tells a connection that stopped answering from one that is only quiet. A server that
// hangs, or a mobile network that drops a connection without a word, leaves the socket open: the
// kernel answers for it and nothing ever fails. So the connection is checked: after a quiet spell
// (nothing from the server for XmppTimeBounds::quietBeforePing) with a ping (XEP-0199), and while a
// message waits for the server's acknowledgement longer than ackWaitBeforeRequest with a request
// for it (XEP-0198 <r/>). Anything the server sends answers the check; a check with no answer
// within answerWait, like a connection attempt that gets none, means the connection is lost.
//
// Ownership: owned by XmppTransport, which sends the checks. Threads: the transport's thread only.

#include <chrono>
#include <optional>

// How long the XMPP transport waits on the server. The defaults are the app's; tests shorten them
// to see the same behaviour within seconds.
struct XmppTimeBounds {
    // Nothing from the server this long: the connection is checked with a ping.
    std::chrono::milliseconds quietBeforePing = std::chrono::seconds(60);
    // A message that waits this long for the server's acknowledgement: it is asked for.
    std::chrono::milliseconds ackWaitBeforeRequest = std::chrono::seconds(30);
    // A check, or a connection attempt, with no answer within this long: the connection is lost.
    std::chrono::milliseconds answerWait = std::chrono::seconds(30);
    // A message the server has not acknowledged this long after its send fails, for a retry,
    // whatever the connection seems to be; a send while the server has been out of reach this long
    // fails at once.
    std::chrono::milliseconds longestUnacknowledged = std::chrono::seconds(120);
};

class XmppLiveness {
public:
    using Clock = std::chrono::steady_clock;
    enum class Check { None, Ping, AckRequest };

    XmppLiveness() = default;
    XmppLiveness(const XmppLiveness&) = delete;
    XmppLiveness& operator=(const XmppLiveness&) = delete;

    void setBounds(const XmppTimeBounds& bounds) { bounds_ = bounds; }

    // A new connection: it waits for the server's first answer.
    void restart(Clock::time_point now);
    // The server has been asked for an answer it owes at once (a check, our presence).
    void awaitAnswer(Clock::time_point now);
    // Something came from the server.
    void heard(Clock::time_point now);
    // The check to send now, if any; `waitingSince` is when the oldest message the server has not
    // acknowledged went out on this connection. The caller sends it and calls awaitAnswer.
    Check due(Clock::time_point now, std::optional<Clock::time_point> waitingSince) const;
    // Whether an answer the server owes is late: the connection counts as lost.
    bool lost(Clock::time_point now) const;
    // The first moment at which due() or lost() can change, given the same `waitingSince`.
    Clock::time_point nextChange(std::optional<Clock::time_point> waitingSince) const;

private:
    XmppTimeBounds bounds_;
    Clock::time_point lastHeard_;
    Clock::time_point lastAnswer_;  // when the last answer the server owed came
    std::optional<Clock::time_point> awaitingSince_;
};
