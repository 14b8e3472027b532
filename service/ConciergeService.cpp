#include "service/ConciergeService.h"

#include "app/base/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/im/ImTextBody.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>

struct ConciergeService::State {
    std::mutex mutex;
    std::map<std::string, Value> groups;  // by ticket
    std::optional<AppApiServer::Reply> failure;
    std::set<std::string> answeredMessages;  // ids the agents have sent receipts for

    AppApiServer::Reply answer(const Value& query)
    {
        std::lock_guard lock(mutex);
        if (failure)
            return *failure;
        AppApiServer::Reply reply;
        reply.data = Value::Dictionary{};
        auto found = groups.find(query["app_ticket"].asString());
        Value group = found == groups.end() ? Value(defaultSkillGroup) : found->second;
        if (!group.isNil())
            reply.data.set("group", group);
        return reply;
    }
};

ConciergeService::Agent ConciergeService::firstAgent()
{
    return {"小柯", "/agents/xiaoke.png"};
}

ConciergeService::Agent ConciergeService::secondAgent()
{
    return {std::string(AppConfig::secondAgentNickname), "/agents/service.png"};
}

ConciergeService::ConciergeService(AppApiServer& server, std::shared_ptr<ScriptedImTransport> transport)
    : state_(std::make_shared<State>())
    , transport_(std::move(transport))
{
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

void ConciergeService::say(const std::string& text, const Agent& agent)
{
    auto message = std::make_shared<ImMessage>();
    message->setSender(std::string(AppConfig::conciergeAccount));
    message->setBodies({std::make_shared<ImTextBody>(text)});
    Value agentBlock = Value::dictionary({{"userNickname", agent.nickname}, {"avatar", agent.avatarPath}});
    message->setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", agentBlock}})}}));
    transport_->receiveMessage(std::move(message));
}

void ConciergeService::readEverything()
{
    const std::string concierge(AppConfig::conciergeAccount);
    std::lock_guard lock(state_->mutex);
    for (const auto& sent : transport_->sentMessages()) {
        if (sent->receiver() != concierge || !state_->answeredMessages.insert(sent->id()).second)
            continue;
        for (ImReceiptKind kind : {ImReceiptKind::Delivered, ImReceiptKind::Read}) {
            ImReceipt receipt;
            receipt.kind = kind;
            receipt.messageId = sent->id();
            receipt.conversationId = concierge;
            receipt.from = concierge;
            receipt.timestampMs = static_cast<int64_t>(Clock::now() * 1000);
            transport_->receiveReceipt(receipt);
        }
    }
}

void ConciergeService::refuseNextSend(int code)
{
    transport_->queueSendError(ImError{code, code == ImError::ForbiddenWords ? "forbidden words" : "refused"});
}
