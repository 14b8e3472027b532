#pragma once

// The concierge end of the local travel service: the skill-group path of the app API, and the
// concierge agents who answer the traveller over the messaging server (the scripted in-process one).
//
// Skill groups: "/api/concierge/get_skillgroup.json" answers {"group": ...} for the logged-in user,
// known by the request's "app_ticket". A test or the console sets a user's group (any value, or none
// for a reply without "group"), or makes the path fail until it is restored; a user with no group
// set gets defaultSkillGroup.
//
// Agents: every message they send carries the customer-service "weichat" block with the agent's
// name and avatar path, as the real back end does. readEverything answers the traveller's messages
// with a delivery and a read receipt each, as an agent reading the chat; refuseNextSend makes the
// server refuse the traveller's next message with a code (ImError::ForbiddenWords for a forbidden
// word).
//
// Ownership: the server owns the path's handler, which shares its state with this object, so either
// may be destroyed first. Threads: every operation is safe from any thread; messages and receipts go
// through the transport's own queue.

#include "platform/im/ImError.h"
#include "platform/im/ScriptedImTransport.h"
#include "service/AppApiServer.h"

#include <memory>
#include <string>

class ConciergeService {
public:
    static constexpr const char* skillGroupPath = "/api/concierge/get_skillgroup.json";
    static constexpr const char* defaultSkillGroup = "行前";
    static constexpr const char* greetingText = "您好，我是您的当地管家，请问有什么可以帮您？";

    // An agent as the customer-service back end describes it in the "weichat" block.
    struct Agent {
        std::string nickname;
        std::string avatarPath;  // under the customer-service image host's "/ossimages"
    };
    static Agent firstAgent();
    static Agent secondAgent();  // the persona the app shows as "当地管家"

    explicit ConciergeService(AppApiServer& server,
                              std::shared_ptr<ScriptedImTransport> transport = ScriptedImTransport::shared());
    ConciergeService(const ConciergeService&) = delete;
    ConciergeService& operator=(const ConciergeService&) = delete;

    // Skill groups
    // `group` nil: the reply's data has no "group".
    void setSkillGroup(const std::string& ticket, Value group);
    // Until restoreSkillGroup, the path answers {"e": {"code": code, "desc": desc}, "data": null}.
    void failSkillGroup(const std::string& desc, int code = AppApiServer::serverErrorCode);
    void restoreSkillGroup();

    // Agents
    // The agent sends `text` to the concierge account's traveller (the logged-in account).
    void say(const std::string& text, const Agent& agent = firstAgent());
    void greet() { say(greetingText); }
    // A delivery and a read receipt for every message sent to the concierge not yet answered so.
    void readEverything();
    void refuseNextSend(int code = ImError::ForbiddenWords);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<ScriptedImTransport> transport_;
};
