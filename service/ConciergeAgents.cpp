#include "service/ConciergeAgents.h"

#include "app/base/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/im/ImTextBody.h"

ConciergeAgents::Agent ConciergeAgents::firstAgent()
{
    return {"小柯", "/agents/xiaoke.png"};
}

ConciergeAgents::Agent ConciergeAgents::secondAgent()
{
    return {std::string(AppConfig::secondAgentNickname), "/agents/service.png"};
}

ConciergeAgents::ConciergeAgents(std::shared_ptr<ScriptedImTransport> transport)
    : transport_(std::move(transport))
{
}

void ConciergeAgents::say(const std::string& text, const Agent& agent)
{
    auto message = std::make_shared<ImMessage>();
    message->setSender(std::string(AppConfig::conciergeAccount));
    message->setBodies({std::make_shared<ImTextBody>(text)});
    Value agentBlock = Value::dictionary({{"userNickname", agent.nickname}, {"avatar", agent.avatarPath}});
    message->setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", agentBlock}})}}));
    transport_->receiveMessage(std::move(message));
}

void ConciergeAgents::readEverything()
{
    const std::string concierge(AppConfig::conciergeAccount);
    std::lock_guard lock(mutex_);
    for (const auto& sent : transport_->sentMessages()) {
        if (sent->receiver() != concierge || !answeredMessages_.insert(sent->id()).second)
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

void ConciergeAgents::refuseNextSend(int code)
{
    transport_->queueSendError(ImError{code, code == ImError::ForbiddenWords ? "forbidden words" : "refused"});
}
