#include "platform/im/XmppIqAnswers.h"
#include "platform/im/XmppStanza.h"

#include <strophe.h>

#include <string>

using XmppStanza::adopt;
using XmppStanza::attribute;
using XmppStanza::element;

namespace {

constexpr const char* kPingNs = "urn:xmpp:ping";
constexpr const char* kDiscoInfoNs = "http://jabber.org/protocol/disco#info";
constexpr const char* kStanzasNs = "urn:ietf:params:xml:ns:xmpp-stanzas";
// What the app does with what others send it (and disco#info itself, which every entity that
// answers it lists).
constexpr const char* kFeatures[] = {kDiscoInfoNs, "jabber:x:oob", "urn:xmpp:chat-markers:0", kPingNs,
                                     "urn:xmpp:receipts"};

// An answer of `type` to `iq`: the same id, back to whoever asked (none for the server on the
// account's behalf).
xmpp_stanza_t* reply(xmpp_ctx_t* ctx, xmpp_stanza_t* iq, const char* type)
{
    xmpp_stanza_t* answer = xmpp_iq_new(ctx, type, attribute(iq, "id").c_str());
    if (std::string from = attribute(iq, "from"); !from.empty())
        xmpp_stanza_set_to(answer, from.c_str());
    return answer;
}

xmpp_stanza_t* error(xmpp_ctx_t* ctx, xmpp_stanza_t* iq, const char* condition)
{
    xmpp_stanza_t* answer = reply(ctx, iq, "error");
    xmpp_stanza_t* error = adopt(answer, element(ctx, "error"));
    xmpp_stanza_set_type(error, "cancel");
    adopt(error, element(ctx, condition, kStanzasNs));
    return answer;
}

xmpp_stanza_t* features(xmpp_ctx_t* ctx, xmpp_stanza_t* iq)
{
    xmpp_stanza_t* answer = reply(ctx, iq, "result");
    xmpp_stanza_t* query = adopt(answer, element(ctx, "query", kDiscoInfoNs));
    xmpp_stanza_t* identity = adopt(query, element(ctx, "identity"));
    xmpp_stanza_set_attribute(identity, "category", "client");
    xmpp_stanza_set_attribute(identity, "type", "phone");
    for (const char* feature : kFeatures)
        xmpp_stanza_set_attribute(adopt(query, element(ctx, "feature")), "var", feature);
    return answer;
}

}  // namespace

bool XmppIqAnswers::isRequest(xmpp_stanza_t* iq)
{
    std::string type = attribute(iq, "type");
    return type == "get" || type == "set";
}

xmpp_stanza_t* XmppIqAnswers::answer(xmpp_ctx_t* ctx, xmpp_stanza_t* iq, bool mayKnowOfUs)
{
    if (!mayKnowOfUs)
        return error(ctx, iq, "service-unavailable");
    bool get = attribute(iq, "type") == "get";
    if (get && xmpp_stanza_get_child_by_name_and_ns(iq, "ping", kPingNs))
        return reply(ctx, iq, "result");
    xmpp_stanza_t* disco = xmpp_stanza_get_child_by_name_and_ns(iq, "query", kDiscoInfoNs);
    // Nothing of ours lies below a node: XEP-0030's answer for one that does not exist.
    if (get && disco && !attribute(disco, "node").empty())
        return error(ctx, iq, "item-not-found");
    if (get && disco)
        return features(ctx, iq);
    return error(ctx, iq, "service-unavailable");
}
