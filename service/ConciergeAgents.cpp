#include "service/ConciergeAgents.h"

#include "app/base/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVoiceBody.h"
#include "service/voice/ConciergeVoice.h"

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

bool ConciergeAgents::sendVoice(const std::string& amrPath, const Agent& agent)
{
    std::optional<Data> bytes = ImAttachmentFiles::read(amrPath);
    std::optional<int64_t> seconds = bytes ? ConciergeVoice::durationSeconds(*bytes) : std::nullopt;
    if (!seconds)
        return false;
    std::string url;
    {
        std::lock_guard lock(mutex_);
        url = "voice/concierge-" + std::to_string(++voicesSent_) + ".amr";
    }
    ImAttachment attachment;
    attachment.displayName = "audio.amr";
    attachment.remoteUrl = url;
    attachment.fileLength = int64_t(bytes->bytes.size());
    attachment.durationSeconds = *seconds;
    transport_->putFile(url, std::move(*bytes));
    send(std::make_shared<ImVoiceBody>(attachment), agent);
    return true;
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
