/*
 * Puts the concierge agents' messages into the scripted messaging transport as if they came from
 * the concierge account, and answers the traveller's sent messages with receipts. Each outgoing
 * message goes through send(), which sets the sender, the body, the agent's "weichat" extension
 * and the markable flag before handing it to the transport. readEverything() scans what the
 * transport has sent and answers each message to the concierge once, tracking ids under the mutex.
 */
#include "service/ConciergeAgents.h"

#include "core/base/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/im/ImTextBody.h"
#include "service/ConciergeMedia.h"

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
    send(std::make_shared<ImTextBody>(text), agent);
}

std::string ConciergeAgents::sendVoice(const std::string& amrPath, const Agent& agent)
{
    std::string problem;
    // The voice file goes to the transport's store through scriptedPut. A null body means it
    // failed and problem says why, so nothing is sent.
    auto body = ConciergeMedia::voiceBody(amrPath, ConciergeMedia::scriptedPut(*transport_), problem);
    if (body)
        send(std::move(body), agent);
    return problem;
}

Value ConciergeAgents::extensionOf(const Agent& agent)
{
    Value agentBlock = Value::dictionary({{"userNickname", agent.nickname}, {"avatar", agent.avatarPath}});
    return Value::dictionary({{"weichat", Value::dictionary({{"agent", agentBlock}})}});
}

void ConciergeAgents::send(std::shared_ptr<ImMessageBody> body, const Agent& agent)
{
    auto message = std::make_shared<ImMessage>();
    message->setSender(std::string(AppConfig::conciergeAccount));
    message->setBodies({std::move(body)});
    message->setExtension(extensionOf(agent));
    // As the service's own chat client does: it wants to see what the traveller has read.
    message->setMarkable(true);
    transport_->receiveMessage(std::move(message));
}

std::vector<std::string> ConciergeAgents::readEverything()
{
    const std::string concierge(AppConfig::conciergeAccount);
    std::vector<std::string> read;
    std::lock_guard lock(mutex_);
    for (const auto& sent : transport_->sentMessages()) {
        // insert() returns false for an id already answered, so a repeated call sends no second
        // pair of receipts. Messages to other receivers are skipped and not remembered.
        if (sent->receiver() != concierge || !answeredMessages_.insert(sent->id()).second)
            continue;
        read.push_back(sent->id());
        // For each message Delivered goes before Read, and both are timestamped with the current
        // time in milliseconds.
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
    return read;
}

void ConciergeAgents::refuseNextSend(int code)
{
    // Only ForbiddenWords is described as "forbidden words"; every other code is described as
    // "refused".
    transport_->queueSendError(ImError{code, code == ImError::ForbiddenWords ? "forbidden words" : "refused"});
}
