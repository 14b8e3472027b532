#include "platform/im/XmppLiveness.h"

#include <algorithm>

void XmppLiveness::restart(Clock::time_point now)
{
    lastHeard_ = now;
    lastAnswer_ = {};
    awaitingSince_ = now;
}

void XmppLiveness::awaitAnswer(Clock::time_point now)
{
    if (!awaitingSince_)
        awaitingSince_ = now;
}

void XmppLiveness::heard(Clock::time_point now)
{
    lastHeard_ = now;
    if (awaitingSince_)
        lastAnswer_ = now;
    awaitingSince_.reset();
}

XmppLiveness::Check XmppLiveness::due(Clock::time_point now, std::optional<Clock::time_point> waitingSince) const
{
    if (awaitingSince_)
        return Check::None;  // a check is under way
    // Asked again only a while after the last answer: a server that answers but does not take the
    // message is not asked in a loop (the message's own bound ends its wait).
    if (waitingSince && now - std::max(*waitingSince, lastAnswer_) >= bounds_.ackWaitBeforeRequest)
        return Check::AckRequest;
    if (now - lastHeard_ >= bounds_.quietBeforePing)
        return Check::Ping;
    return Check::None;
}

bool XmppLiveness::lost(Clock::time_point now) const
{
    return awaitingSince_ && now - *awaitingSince_ >= bounds_.answerWait;
}

XmppLiveness::Clock::time_point XmppLiveness::nextChange(std::optional<Clock::time_point> waitingSince) const
{
    if (awaitingSince_)
        return *awaitingSince_ + bounds_.answerWait;
    Clock::time_point next = lastHeard_ + bounds_.quietBeforePing;
    if (waitingSince)
        next = std::min(next, std::max(*waitingSince, lastAnswer_) + bounds_.ackWaitBeforeRequest);
    return next;
}
