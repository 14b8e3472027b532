#pragma once

// The concierge end of the local travel service: the skill-group path of the app API, and the
// concierge agents who answer the traveller over the messaging server (the scripted in-process one).
//
// Skill groups: "/api/concierge/get_skillgroup.json" answers {"group": ...} for the logged-in user,
// known by the request's "app_ticket". A test or the console sets a user's group (any value, or none
// for a reply without "group"), or makes the path fail until it is restored; a user with no group
// set gets defaultSkillGroup.
//
// Agents (ConciergeAgents) answer the traveller over the messaging server.
//
// Ownership: the server owns the path's handler, which shares its state with this object, so either
// may be destroyed first. Threads: every operation is safe from any thread; messages and receipts go
// through the transport's own queue.

#include "service/AppApiServer.h"
#include "service/ConciergeAgents.h"

#include <memory>
#include <string>

class ConciergeService {
public:
    static constexpr const char* skillGroupPath = "/api/concierge/get_skillgroup.json";
    static constexpr const char* defaultSkillGroup = "行前";

    explicit ConciergeService(AppApiServer& server);
    ConciergeService(const ConciergeService&) = delete;
    ConciergeService& operator=(const ConciergeService&) = delete;

    // Skill groups
    // `group` nil: the reply's data has no "group".
    void setSkillGroup(const std::string& ticket, Value group);
    // Until restoreSkillGroup, the path answers {"e": {"code": code, "desc": desc}, "data": null}.
    void failSkillGroup(const std::string& desc, int code = AppApiServer::serverErrorCode);
    void restoreSkillGroup();

    // The agents who answer the chat.
    ConciergeAgents& agents() { return agents_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    ConciergeAgents agents_;
};
