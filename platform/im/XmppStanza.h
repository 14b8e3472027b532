#pragma once

// Small readers and builders of libstrophe stanzas that the XMPP classes share. Each reads a
// missing stanza or attribute as empty, since what a server sends may lack anything.

#include <strophe.h>

#include <string>

namespace XmppStanza {

inline std::string attribute(xmpp_stanza_t* stanza, const char* name)
{
    const char* value = stanza ? xmpp_stanza_get_attribute(stanza, name) : nullptr;
    return value ? value : "";
}

// A new element, owned by the caller until added to a parent.
inline xmpp_stanza_t* element(xmpp_ctx_t* ctx, const char* name, const char* ns = nullptr)
{
    xmpp_stanza_t* stanza = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(stanza, name);
    if (ns)
        xmpp_stanza_set_ns(stanza, ns);
    return stanza;
}

}  // namespace XmppStanza
