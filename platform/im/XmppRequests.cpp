/*
 * Keeps the iq requests under way in a map from id to addressee, deadline and handler. expect()
 * files an entry, take() finds an answer's entry by id, checks the sender against the addressee
 * and runs the handler, and expire() drops entries past their deadline without calling anything.
 * Addresses are lowercased in their bare part before any comparison.
 */
#include "platform/im/XmppRequests.h"
#include "platform/im/XmppStanza.h"

#include <cctype>
#include <cstdio>
#include <random>

using XmppStanza::attribute;

namespace {

// Addresses compare as the server prepares them: node and domain without regard to case, the
// resource exactly.
std::string canonical(const std::string& jid)
{
    size_t slash = jid.find('/');
    std::string bare = jid.substr(0, slash);
    for (char& c : bare)
        c = char(std::tolower(uint8_t(c)));
    return slash == std::string::npos ? bare : bare + jid.substr(slash);
}

}  // namespace

std::string XmppRequests::newId()
{
    // The system's entropy source, not a seeded sequence: an id must not follow from earlier ones.
    static thread_local std::random_device source;
    // Four draws, each printed as eight hex digits (the buffer holds eight plus the terminator),
    // make a 32-character id.
    std::string id;
    char part[9];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(part, sizeof part, "%08x", unsigned(source()));
        id += part;
    }
    return id;
}

void XmppRequests::expect(const std::string& id, const std::string& to, Clock::time_point deadline, OnAnswer onAnswer)
{
    waiting_[id] = {to, deadline, std::move(onAnswer)};
}

bool XmppRequests::isFromAddressee(const std::string& from, const std::string& to) const
{
    if (to.empty() || canonical(to) == canonical(account_))
        return from.empty() || canonical(from) == canonical(account_);
    return canonical(from) == canonical(to);
}

bool XmppRequests::take(_xmpp_stanza_t* iq)
{
    auto found = waiting_.find(attribute(iq, "id"));
    if (found == waiting_.end())
        return false;
    std::string from = attribute(iq, "from");
    if (!isFromAddressee(from, found->second.to)) {
        ++answersFromOthers_;
        std::fprintf(stderr, "im: dropped an answer from %s to a request that went to %s\n", from.c_str(),
                     found->second.to.empty() ? account_.c_str() : found->second.to.c_str());
        // The entry stays, so the real addressee's answer can still be taken before the deadline.
        return false;
    }
    // The handler is moved out and the entry erased before it runs, so it runs once and may call
    // expect() again without touching a removed entry.
    OnAnswer onAnswer = std::move(found->second.onAnswer);
    waiting_.erase(found);
    onAnswer(iq);
    return true;
}

void XmppRequests::expire(Clock::time_point now)
{
    // An entry whose deadline equals `now` is dropped too; its handler is never called.
    std::erase_if(waiting_, [now](const auto& entry) { return entry.second.deadline <= now; });
}

std::vector<std::string> XmppRequests::idsUnderWay() const
{
    std::vector<std::string> ids;
    for (const auto& [id, waiting] : waiting_)
        ids.push_back(id);
    return ids;
}
