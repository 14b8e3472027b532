#include "platform/im/XmppArchive.h"
#include "platform/im/XmppStanza.h"

#include <cstring>
#include <ctime>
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

std::string stampOf(int64_t ms)
{
    std::time_t seconds = std::time_t(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

xmpp_stanza_t* XmppArchive::begin(xmpp_ctx_t* ctx, std::optional<int64_t> newestHeldMs)
{
    cancel();
    startMs_.reset();
    if (newestHeldMs)
        startMs_ = std::max<int64_t>(0, *newestHeldMs - kClockMarginMs);
    return query(ctx, "");
}

void XmppArchive::cancel()
{
    queryId_.clear();
    pages_ = 0;
    page_.clear();
    collected_.clear();
}

xmpp_stanza_t* XmppArchive::query(xmpp_ctx_t* ctx, const std::string& before)
{
    queryId_ = "archive-" + std::to_string(nextNumber_++);
    ++pages_;
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "set", queryId_.c_str());
    xmpp_stanza_t* query = adopt(iq, element(ctx, "query", kMamNs));
    xmpp_stanza_set_attribute(query, "queryid", queryId_.c_str());
    xmpp_stanza_t* form = adopt(query, element(ctx, "x", kDataFormsNs));
    xmpp_stanza_set_attribute(form, "type", "submit");
    addField(ctx, form, "FORM_TYPE", "hidden", kMamNs);
    if (startMs_)
        addField(ctx, form, "start", nullptr, stampOf(*startMs_));
    // Newest page first, so that the bound on pages keeps the newest messages.
    xmpp_stanza_t* set = adopt(query, element(ctx, "set", kRsmNs));
    addText(ctx, adopt(set, element(ctx, "max")), std::to_string(kPageSize));
    xmpp_stanza_t* beforeElement = adopt(set, element(ctx, "before"));
    if (!before.empty())
        addText(ctx, beforeElement, before);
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
    if (page_.size() < size_t(kPageSize))
        page_.push_back(std::move(message));
}

bool XmppArchive::isAnswer(xmpp_stanza_t* iq) const
{
    return !queryId_.empty() && attribute(iq, "id") == queryId_;
}

xmpp_stanza_t* XmppArchive::next(xmpp_ctx_t* ctx, xmpp_stanza_t* iq)
{
    page_.insert(page_.end(), collected_.begin(), collected_.end());
    collected_.swap(page_);
    page_.clear();
    xmpp_stanza_t* fin = xmpp_stanza_get_child_by_name_and_ns(iq, "fin", kMamNs);
    xmpp_stanza_t* set = fin ? xmpp_stanza_get_child_by_name_and_ns(fin, "set", kRsmNs) : nullptr;
    xmpp_stanza_t* first = set ? xmpp_stanza_get_child_by_name(set, "first") : nullptr;
    char* firstId = first ? xmpp_stanza_get_text(first) : nullptr;
    std::string before = firstId ? firstId : "";
    if (firstId)
        xmpp_free(ctx, firstId);
    bool complete = attribute(fin, "complete") == "true";
    if (attribute(iq, "type") != "result" || complete || before.empty() || pages_ >= kMostPages) {
        queryId_.clear();
        return nullptr;
    }
    return query(ctx, before);
}

std::vector<std::shared_ptr<ImMessage>> XmppArchive::takeMessages()
{
    std::vector<std::shared_ptr<ImMessage>> messages;
    messages.swap(collected_);
    cancel();
    return messages;
}
