/*
 * Builds the message-archive queries (XEP-0313 with result set paging) and follows their answers
 * page by page. begin() resets the state and picks the direction and start time, and query()
 * writes each page's iq under a fresh id. archivedMessage() and add() take in the arriving page.
 * next() folds that page into collected_, then either asks for the next page or ends the round;
 * takeRound() hands the round over and clears it. A round ends on a complete answer, an empty
 * cursor, an error or kMostPages pages; in the last case a forward catch-up keeps cursor_ so that
 * resume() can go on.
 */
#include "platform/im/XmppArchive.h"
#include "platform/im/XmppDateTime.h"
#include "platform/im/XmppRequests.h"
#include "platform/im/XmppStanza.h"

#include <algorithm>
#include <cstring>
#include <strophe.h>

using XmppStanza::addText;
using XmppStanza::adopt;
using XmppStanza::attribute;
using XmppStanza::element;

namespace {

constexpr const char* kMamNs = "urn:xmpp:mam:2";
constexpr const char* kForwardNs = "urn:xmpp:forward:0";
constexpr const char* kDelayNs = "urn:xmpp:delay";
constexpr const char* kRsmNs = "http://jabber.org/protocol/rsm";
constexpr const char* kDataFormsNs = "jabber:x:data";

void addField(xmpp_ctx_t* ctx, xmpp_stanza_t* form, const char* var, const char* type, const std::string& value)
{
    xmpp_stanza_t* field = adopt(form, element(ctx, "field"));
    xmpp_stanza_set_attribute(field, "var", var);
    if (type)
        xmpp_stanza_set_attribute(field, "type", type);
    addText(ctx, adopt(field, element(ctx, "value")), value);
}

// Gives an empty string for a null stanza or one without text; the text libstrophe allocates is
// freed with the context.
std::string textOf(xmpp_ctx_t* ctx, xmpp_stanza_t* stanza)
{
    char* text = stanza ? xmpp_stanza_get_text(stanza) : nullptr;
    std::string result = text ? text : "";
    if (text)
        xmpp_free(ctx, text);
    return result;
}

}  // namespace

xmpp_stanza_t* XmppArchive::begin(xmpp_ctx_t* ctx, std::optional<std::string> position,
                                  std::optional<int64_t> newestHeldMs)
{
    // Drops any catch-up under way, so answers carrying the old query id stop matching isAnswer().
    cancel();
    newestHeldMs_ = newestHeldMs;
    position_ = std::move(position);
    startMs_.reset();
    // Backward only when there is neither a position nor a held time: one bounded round of the
    // newest pages.
    direction_ = position_ || newestHeldMs ? Direction::Forward : Direction::Backward;
    if (!position_ && newestHeldMs)
        startMs_ = std::max<int64_t>(0, *newestHeldMs - kClockMarginMs);
    return query(ctx, position_.value_or(""));
}

void XmppArchive::cancel()
{
    queryId_.clear();
    pages_ = 0;
    more_ = false;
    page_.clear();
    collected_.clear();
}

xmpp_stanza_t* XmppArchive::query(xmpp_ctx_t* ctx, const std::string& cursor)
{
    // A new id for every page, so results and answers of an earlier page no longer match; pages_
    // counts this round's pages and is reset by cancel().
    queryId_ = XmppRequests::newId();
    ++pages_;
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "set", queryId_.c_str());
    xmpp_stanza_t* query = adopt(iq, element(ctx, "query", kMamNs));
    xmpp_stanza_set_attribute(query, "queryid", queryId_.c_str());
    xmpp_stanza_t* form = adopt(query, element(ctx, "x", kDataFormsNs));
    xmpp_stanza_set_attribute(form, "type", "submit");
    addField(ctx, form, "FORM_TYPE", "hidden", kMamNs);
    if (startMs_)
        addField(ctx, form, "start", nullptr, XmppDateTime::format(*startMs_));
    xmpp_stanza_t* set = adopt(query, element(ctx, "set", kRsmNs));
    addText(ctx, adopt(set, element(ctx, "max")), std::to_string(kPageSize));
    if (direction_ == Direction::Forward) {
        // Forward without a cursor reads from the start time, or from the archive's beginning when
        // there is none.
        if (!cursor.empty())
            addText(ctx, adopt(set, element(ctx, "after")), cursor);
        return iq;
    }
    // Newest page first, so that the bound on pages keeps the newest messages.
    xmpp_stanza_t* before = adopt(set, element(ctx, "before"));
    // An empty before element asks for the archive's last page; later pages ask for what lies
    // before the previous page's first item.
    if (!cursor.empty())
        addText(ctx, before, cursor);
    return iq;
}

xmpp_stanza_t* XmppArchive::archivedMessage(xmpp_stanza_t* stanza, const std::string& ownBareJid, std::string& stamp) const
{
    if (queryId_.empty())
        return nullptr;
    xmpp_stanza_t* result = xmpp_stanza_get_child_by_name_and_ns(stanza, "result", kMamNs);
    if (!result || attribute(result, "queryid") != queryId_)
        return nullptr;
    // Anyone can send us a message shaped like a result; only our own archive's count.
    std::string from = attribute(stanza, "from");
    // A result without a from address is taken as coming from our own server.
    if (!from.empty() && from != ownBareJid)
        return nullptr;
    xmpp_stanza_t* forwarded = xmpp_stanza_get_child_by_name_and_ns(result, "forwarded", kForwardNs);
    if (!forwarded)
        return nullptr;
    stamp = attribute(xmpp_stanza_get_child_by_name_and_ns(forwarded, "delay", kDelayNs), "stamp");
    return xmpp_stanza_get_child_by_name(forwarded, "message");
}

void XmppArchive::add(std::shared_ptr<ImMessage> message)
{
    // Items beyond kPageSize in one page are dropped.
    if (page_.size() < size_t(kPageSize))
        page_.push_back(std::move(message));
}

bool XmppArchive::isAnswer(xmpp_stanza_t* iq) const
{
    return !queryId_.empty() && attribute(iq, "id") == queryId_;
}

xmpp_stanza_t* XmppArchive::next(xmpp_ctx_t* ctx, xmpp_stanza_t* iq)
{
    // Backward pages are older than what is already collected, so they go in front and the
    // collection stays oldest first.
    if (direction_ == Direction::Forward)
        collected_.insert(collected_.end(), page_.begin(), page_.end());
    else
        collected_.insert(collected_.begin(), page_.begin(), page_.end());
    page_.clear();
    if (attribute(iq, "type") != "result") {
        // A position the server no longer knows (its archive was emptied or expired): read by time.
        if (direction_ == Direction::Forward && !startMs_ && attribute(iq, "type") == "error")
            return begin(ctx, std::nullopt, newestHeldMs_);
        queryId_.clear();
        return nullptr;
    }
    xmpp_stanza_t* fin = xmpp_stanza_get_child_by_name_and_ns(iq, "fin", kMamNs);
    xmpp_stanza_t* set = fin ? xmpp_stanza_get_child_by_name_and_ns(fin, "set", kRsmNs) : nullptr;
    std::string first = textOf(ctx, set ? xmpp_stanza_get_child_by_name(set, "first") : nullptr);
    std::string last = textOf(ctx, set ? xmpp_stanza_get_child_by_name(set, "last") : nullptr);
    bool complete = attribute(fin, "complete") == "true";
    // Forward, each page's last item is the newest read so far; backward, the first page's is.
    if (!last.empty() && (direction_ == Direction::Forward || !position_))
        position_ = last;
    std::string cursor = direction_ == Direction::Forward ? last : first;
    if (complete || cursor.empty()) {
        queryId_.clear();
        return nullptr;
    }
    // At most 20 pages of 50, or 1,000 messages, per round.
    if (pages_ >= kMostPages) {
        // Read forward, a catch-up goes on to the newest item; a first one, with nothing held,
        // stays bounded.
        more_ = direction_ == Direction::Forward;
        cursor_ = cursor;
        queryId_.clear();
        return nullptr;
    }
    return query(ctx, cursor);
}

xmpp_stanza_t* XmppArchive::resume(xmpp_ctx_t* ctx)
{
    cancel();
    // cancel() keeps direction_, startMs_ and position_, so the next round continues the same
    // catch-up from cursor_.
    return query(ctx, cursor_);
}

XmppArchive::Round XmppArchive::takeRound()
{
    Round round;
    // collected_ is left empty, and cancel() then clears the query id so that late answers are
    // ignored.
    round.messages.swap(collected_);
    round.position = position_;
    round.more = more_;
    cancel();
    return round;
}
