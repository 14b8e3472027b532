#include "service/im/XmppConcierge.h"

#include "platform/foundation/Clock.h"
#include "platform/im/ImTextBody.h"

#include <cmath>
#include <future>

XmppConcierge::XmppConcierge(const std::string& host, const std::string& domain)
    : transport_(std::make_shared<XmppTransport>(host, domain))
{
    transport_->setDelegate(this);
}

XmppConcierge::~XmppConcierge()
{
    transport_->setDelegate(nullptr);
}

std::optional<ImError> XmppConcierge::login(const std::string& account, const std::string& password,
                                            std::chrono::milliseconds timeout)
{
    {
        std::lock_guard lock(mutex_);
        account_ = account;
    }
    auto answer = std::make_shared<std::promise<std::optional<ImError>>>();
    transport_->login(account, password, [answer](std::optional<ImError> error) { answer->set_value(error); });
    auto future = answer->get_future();
    if (future.wait_for(timeout) != std::future_status::ready)
        return ImError{ImError::ServerUnreachable, "the messaging server did not answer the concierge's log-in"};
    return future.get();
}

void XmppConcierge::say(const std::string& traveller, const std::string& text, const Agent& agent)
{
    auto message = std::make_shared<ImMessage>(traveller, std::vector<std::shared_ptr<ImMessageBody>>{
                                                              std::make_shared<ImTextBody>(text)});
    int64_t now = int64_t(std::llround(Clock::now() * 1000));
    {
        std::lock_guard lock(mutex_);
        message->setId("concierge-" + std::to_string(now) + "-" + std::to_string(nextNumber_++));
        message->setSender(account_);
    }
    message->setTimestampMs(now);
    Value agentBlock = Value::dictionary({{"userNickname", agent.nickname}, {"avatar", agent.avatarPath}});
    message->setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", agentBlock}})}}));
    transport_->send(std::move(message));
}

void XmppConcierge::setAutomaticReply(std::string text, Agent agent)
{
    std::lock_guard lock(mutex_);
    automaticReply_ = std::move(text);
    replyAgent_ = std::move(agent);
}

std::vector<std::shared_ptr<ImMessage>> XmppConcierge::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void XmppConcierge::transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool)
{
    std::string reply;
    Agent agent;
    {
        std::lock_guard lock(mutex_);
        for (const auto& message : messages)
            received_.push_back(message);
        if (received_.size() > kKeptMessages)
            received_.erase(received_.begin(), received_.end() - kKeptMessages);
        reply = automaticReply_;
        agent = replyAgent_;
    }
    for (const auto& message : messages) {
        transport_->sendReceipt({ImReceiptKind::Read, message->id(), message->sender(), "", 0});
        if (!reply.empty())
            say(message->sender(), reply, agent);
    }
}
