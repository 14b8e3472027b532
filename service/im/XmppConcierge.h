#pragma once

// XmppConcierge is the concierge end of the chat over a real XMPP server: an XMPP client logged in
// as the concierge account that answers the traveller as the customer-service back end does. Every
// message it sends carries the "weichat" block with the agent's name and avatar; every message it
// receives gets a delivery receipt (the transport sends those) and a read marker; with an automatic
// reply set, it answers each message with that text.
//
// Ownership: owns its transport. Threads: the transport's thread runs the concierge's side; the
// calls below are safe from any thread, and login waits with a bound.

#include "platform/im/XmppTransport.h"

#include <chrono>
#include <mutex>

class XmppConcierge : public ImTransportDelegate {
public:
    struct Agent {
        std::string nickname;
        std::string avatarPath;
    };

    // `host` is "HOST:PORT" of the server, `domain` the accounts' domain.
    XmppConcierge(const std::string& host, const std::string& domain);
    ~XmppConcierge() override;
    XmppConcierge(const XmppConcierge&) = delete;
    XmppConcierge& operator=(const XmppConcierge&) = delete;

    // Logs in as `account`; waits at most `timeout` for the server's answer.
    std::optional<ImError> login(const std::string& account, const std::string& password,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The agent sends `text` to `traveller`.
    void say(const std::string& traveller, const std::string& text, const Agent& agent);
    // Every message received from now on is answered with `text` (none when empty).
    void setAutomaticReply(std::string text, Agent agent);
    // The messages received so far, oldest first (at most the last kKeptMessages).
    std::vector<std::shared_ptr<ImMessage>> received() const;
    static constexpr size_t kKeptMessages = 1000;

    // ImTransportDelegate: on the transport's thread
    void transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool offline) override;
    void transportSendFinished(const std::string&, std::optional<ImError>) override {}
    void transportReceivedReceipt(const ImReceipt&) override {}
    void transportChatroomOccupant(const ImChatroom&, const std::string&, bool) override {}
    void transportRemovedFromChatroom(const ImChatroom&, ImChatroomRemovalReason) override {}
    void transportGroupLeft(const ImGroup&, ImGroupLeaveReason) override {}
    void transportGroupUpdated(const ImGroup&) override {}
    void transportSessionEnded(SessionEnd) override {}

private:
    std::shared_ptr<XmppTransport> transport_;
    mutable std::mutex mutex_;
    std::string account_;
    std::string automaticReply_;
    Agent replyAgent_;
    std::vector<std::shared_ptr<ImMessage>> received_;
    uint64_t nextNumber_ = 1;
};
