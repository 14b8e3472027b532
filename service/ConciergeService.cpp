/*
 * Answers the skill-group API path from a State shared by the registered handler and this object,
 * all of it guarded by one mutex. A failure set by failSkillGroup overrides every reply until
 * restoreSkillGroup clears it.
 */
#include "service/ConciergeService.h"

#include <map>
#include <mutex>
#include <optional>

struct ConciergeService::State {
    std::mutex mutex;
    std::map<std::string, Value> groups;  // by ticket
    std::optional<AppApiServer::Reply> failure;

    AppApiServer::Reply answer(const Value& query)
    {
        std::lock_guard lock(mutex);
        if (failure)
            return *failure;
        AppApiServer::Reply reply;
        reply.data = Value::Dictionary{};
        auto found = groups.find(query["app_ticket"].asString());
        // A ticket never set gets defaultSkillGroup, while a ticket set to nil is found and yields
        // a reply without "group".
        Value group = found == groups.end() ? Value(defaultSkillGroup) : found->second;
        if (!group.isNil())
            reply.data.set("group", group);
        return reply;
    }
};

ConciergeService::ConciergeService(AppApiServer& server)
    : state_(std::make_shared<State>())
{
    // The handler holds its own copy of the shared pointer, so State outlives whichever of server
    // and service goes first.
    server.handle(skillGroupPath, [state = state_](const Value& query) { return state->answer(query); });
}

void ConciergeService::setSkillGroup(const std::string& ticket, Value group)
{
    std::lock_guard lock(state_->mutex);
    state_->groups[ticket] = std::move(group);
}

void ConciergeService::failSkillGroup(const std::string& desc, int code)
{
    AppApiServer::Reply reply;
    reply.code = code;
    reply.desc = desc;
    std::lock_guard lock(state_->mutex);
    state_->failure = reply;
}

void ConciergeService::restoreSkillGroup()
{
    std::lock_guard lock(state_->mutex);
    state_->failure.reset();
}
