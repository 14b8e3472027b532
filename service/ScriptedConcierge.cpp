/*
 * Implements ConciergeEnd over the scripted in-process server. Texts, voices, reading and refusals
 * go to ConciergeAgents. Pictures, movies and places go to ConciergeMedia from the fixed concierge
 * account, carrying the first agent's extension block. The traveller argument of every method is
 * ignored.
 */
#include "service/ScriptedConcierge.h"

#include "core/base/AppConfig.h"
#include "service/ConciergeMedia.h"

namespace {

const std::string kConciergeAccount(AppConfig::conciergeAccount);

// The concierge's media come from its agent, as its texts and voices do.
Value agentBlock()
{
    return ConciergeAgents::extensionOf(ConciergeAgents::firstAgent());
}

}  // namespace

// server_ is declared before agents_, so it copies the pointer before agents_ takes it by move.
ScriptedConcierge::ScriptedConcierge(std::shared_ptr<ScriptedImTransport> server)
    : server_(server)
    , agents_(std::move(server))
{
}

std::string ScriptedConcierge::say(const std::string&, const std::string& text)
{
    // Always reports success, since say has no failure to pass on.
    agents_.say(text);
    return {};
}

std::string ScriptedConcierge::sendVoice(const std::string&, const std::string& amrPath)
{
    return agents_.sendVoice(amrPath);
}

std::string ScriptedConcierge::sendImage(const std::string&, const std::string& path)
{
    return ConciergeMedia::sendImage(*server_, kConciergeAccount, path, agentBlock());
}

std::string ScriptedConcierge::sendVideo(const std::string&, const std::string& path)
{
    return ConciergeMedia::sendVideo(*server_, kConciergeAccount, path, agentBlock());
}

std::string ScriptedConcierge::sendLocation(const std::string&, double latitude, double longitude,
                                            const std::string& address)
{
    return ConciergeMedia::sendLocation(*server_, kConciergeAccount, latitude, longitude, address, agentBlock());
}

std::vector<std::string> ScriptedConcierge::readEverything(const std::string&)
{
    return agents_.readEverything();
}

std::string ScriptedConcierge::refuseNextSend(const std::string&, int code)
{
    agents_.refuseNextSend(code);
    return {};
}

// Ignores the limit and always returns true once the server's queue is flushed.
bool ScriptedConcierge::deliver(std::chrono::milliseconds)
{
    // The server's queue hands its messages to the main queue, where settling the screen finds them.
    server_->flush();
    return true;
}
