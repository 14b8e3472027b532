#pragma once

// The concierge agents of the local travel service, who answer the traveller over the messaging
// server (the scripted in-process one). Every message they send carries the customer-service
// "weichat" block with the agent's name and avatar path, as the real back end does; readEverything
// answers the traveller's messages with a delivery and a read receipt each, as an agent reading the
// chat; refuseNextSend makes the server refuse the traveller's next message with a code
// (ImError::ForbiddenWords for a forbidden word).
//
// Ownership: shares the transport. Threads: every operation is safe from any thread; messages and
// receipts go through the transport's own queue.

#include "platform/im/ImError.h"
#include "platform/im/ScriptedImTransport.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ConciergeAgents {
public:
    static constexpr const char* greetingText = "您好，我是您的当地管家，请问有什么可以帮您？";

    // An agent as the customer-service back end describes it in the "weichat" block.
    struct Agent {
        std::string nickname;
        std::string avatarPath;  // under the customer-service image host's "/ossimages"
    };
    static Agent firstAgent();
    static Agent secondAgent();  // the persona the app shows as "当地管家"
    // The extension of a message `agent` sends: the "weichat" block with the agent's name and avatar.
    static Value extensionOf(const Agent& agent);

    explicit ConciergeAgents(std::shared_ptr<ScriptedImTransport> transport = ScriptedImTransport::shared());
    ConciergeAgents(const ConciergeAgents&) = delete;
    ConciergeAgents& operator=(const ConciergeAgents&) = delete;

    // The agent sends `text` to the logged-in traveller.
    void say(const std::string& text, const Agent& agent = firstAgent());
    void greet() { say(greetingText); }
    // The agent sends the AMR-NB voice file at `amrPath`: the server keeps a copy to be downloaded.
    // Returns what went wrong (nothing sent: the file cannot be read whole or is no AMR file), or
    // nothing.
    std::string sendVoice(const std::string& amrPath, const Agent& agent = firstAgent());
    // A delivery and a read receipt for every message sent to the concierge not yet answered so; the
    // ids of those messages.
    std::vector<std::string> readEverything();
    void refuseNextSend(int code = ImError::ForbiddenWords);

private:
    void send(std::shared_ptr<ImMessageBody> body, const Agent& agent);

    std::shared_ptr<ScriptedImTransport> transport_;
    std::mutex mutex_;
    std::set<std::string> answeredMessages_;  // ids the agents have sent receipts for
};
