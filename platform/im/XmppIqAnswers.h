#pragma once

// XmppIqAnswers answers the requests (iq get and set) that others send the account, as every XMPP
// entity must (RFC 6120 8.2.3: a request gets a result or an error, else a server that pings its
// clients drops the one that never answers): a ping (XEP-0199) with a result; a question of what
// the client can do (XEP-0030 disco#info) with the features it uses (delivery receipts, chat
// markers, out-of-band links, ping); anything else with service-unavailable. Someone who may not
// learn that the account is here (a stranger, XmppTransport decides) gets service-unavailable for
// everything: the answer the server itself gives for a resource that is not there. An answer
// (result or error) is never answered.
//
// Threads: any; the functions keep no state.

struct _xmpp_ctx_t;
struct _xmpp_stanza_t;

namespace XmppIqAnswers {

// Whether `iq` asks something of us (type get or set).
bool isRequest(_xmpp_stanza_t* iq);

// The answer to the request `iq`, the caller's to send and release.
_xmpp_stanza_t* answer(_xmpp_ctx_t* ctx, _xmpp_stanza_t* iq, bool mayKnowOfUs);

}  // namespace XmppIqAnswers
