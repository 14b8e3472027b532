#pragma once

// ScriptedConcierge is the concierge end of the chat over the in-process scripted server: the
// service's agents (ConciergeAgents) and their media (ConciergeMedia). The scripted server delivers
// to whoever is logged in, so the traveller's account only names whom a real server would reach.
//
// Ownership: shares the server. Threads: main thread.

#include "service/ConciergeAgents.h"
#include "service/ConciergeEnd.h"

class ScriptedConcierge : public ConciergeEnd {
public:
    explicit ScriptedConcierge(std::shared_ptr<ScriptedImTransport> server = ScriptedImTransport::shared());
    ScriptedConcierge(const ScriptedConcierge&) = delete;
    ScriptedConcierge& operator=(const ScriptedConcierge&) = delete;

    std::string say(const std::string& traveller, const std::string& text) override;
    std::string sendVoice(const std::string& traveller, const std::string& amrPath) override;
    std::string sendImage(const std::string& traveller, const std::string& path) override;
    std::string sendVideo(const std::string& traveller, const std::string& path) override;
    std::string sendLocation(const std::string& traveller, double latitude, double longitude,
                             const std::string& address) override;
    std::vector<std::string> readEverything(const std::string& traveller) override;
    std::string refuseNextSend(const std::string& traveller, int code) override;
    bool deliver(std::chrono::milliseconds limit) override;

private:
    std::shared_ptr<ScriptedImTransport> server_;
    ConciergeAgents agents_;
};
