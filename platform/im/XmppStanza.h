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

// Adds `stanza` to `parent` and returns it, still usable: the parent holds it from now on.
inline xmpp_stanza_t* adopt(xmpp_stanza_t* parent, xmpp_stanza_t* stanza)
{
    xmpp_stanza_add_child(parent, stanza);
    xmpp_stanza_release(stanza);
    return stanza;
}

inline void addText(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const std::string& text)
{
    xmpp_stanza_t* content = xmpp_stanza_new(ctx);
    xmpp_stanza_set_text(content, text.c_str());
    adopt(parent, content);
}

}  // namespace XmppStanza
