#pragma once

// XmppConcierge is the concierge end of the chat over the local XMPP server: an XMPP client logged in
// as the concierge account that answers the traveller as the customer-service back end does. Every
// message it sends carries the "weichat" block with the agent's name and avatar; every message it
// receives gets a delivery receipt when it asks for one, and a read marker when it is read
// (readEverything, or at once with an automatic reply set, which answers each message with its text).
// Pictures, movies and voice go up to the server's file share first, as the app's own do. The
// service's refusal of the traveller's next message is the server's (ProsodyServer::refuseNextMessage).
// In chat rooms on the server's room service it enters and leaves, speaks, keeps who comes and goes,
// and, as the owner of a room it made, takes occupants out and ends the room.
//
// Ownership: owns its transport; the server must outlive it. Threads: the transport's thread runs the
// concierge's side; the calls below are safe from any thread except deliver() (main thread), and
// every wait is bounded.

#include "platform/im/XmppTransport.h"
#include "service/ConciergeAgents.h"
#include "service/ConciergeEnd.h"
#include "service/ConciergeMedia.h"
#include "service/im/ProsodyServer.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>

class XmppConcierge : public ImTransportDelegate, public ConciergeEnd {
public:
    using Agent = ConciergeAgents::Agent;
    // Longest wait for a file of the concierge to go up to the file share.
    static constexpr std::chrono::seconds kUploadTimeout{60};

    explicit XmppConcierge(ProsodyServer& server);
    ~XmppConcierge() override;
    XmppConcierge(const XmppConcierge&) = delete;
    XmppConcierge& operator=(const XmppConcierge&) = delete;

    // Logs in as `account`; waits at most `timeout` for the server's answer.
    std::optional<ImError> login(const std::string& account, const std::string& password,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Every message received from now on is read and answered with `text` (none when empty).
    void setAutomaticReply(std::string text, Agent agent);
    // The messages received so far, oldest first (at most the last kKeptMessages).
    std::vector<std::shared_ptr<ImMessage>> received() const;
    static constexpr size_t kKeptMessages = 1000;
    // Most occupants kept per room.
    static constexpr size_t kMostOccupantsKept = 1000;

    // ConciergeEnd: the first agent writes
    std::string say(const std::string& traveller, const std::string& text) override;
    std::string sendVoice(const std::string& traveller, const std::string& amrPath) override;
    std::string sendImage(const std::string& traveller, const std::string& path) override;
    std::string sendVideo(const std::string& traveller, const std::string& path) override;
    std::string sendLocation(const std::string& traveller, double latitude, double longitude,
                             const std::string& address) override;
    std::vector<std::string> readEverything(const std::string& traveller) override;
    std::string refuseNextSend(const std::string& traveller, int code) override;
    // Waits for the traveller's delivery receipts of what was sent since the last call.
    bool deliver(std::chrono::milliseconds limit) override;
    std::string unreachable(std::chrono::milliseconds limit) const override;
    // Chat rooms: each waits (bounded) for the room service's answer.
    std::string enterRoom(const std::string& room) override;
    std::string leaveRoom(const std::string& room) override;
    std::string sayInRoom(const std::string& room, const std::string& text, std::string& messageId) override;
    std::string kickFromRoom(const std::string& room, const std::string& traveller) override;
    std::string destroyRoom(const std::string& room, const std::string& reason) override;
    std::optional<std::set<std::string>> roomOccupants(const std::string& room) const override;
    // Longest wait for the room service's answer: the transport's own bound, and a margin.
    static constexpr std::chrono::seconds kRoomAnswerLimit = XmppRooms::kAnswerTimeout + std::chrono::seconds(5);

    // ImTransportDelegate: on the transport's thread
    bool transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool offline) override;
    void transportSendFinished(const std::string&, std::optional<ImError>) override {}
    void transportReceivedReceipt(const ImReceipt& receipt) override;
    void transportChatroomOccupant(const ImChatroom& room, const std::string& username, bool joined) override;
    void transportRemovedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) override;
    void transportGroupLeft(const ImGroup&, ImGroupLeaveReason) override {}
    void transportGroupUpdated(const ImGroup&) override {}
    void transportSessionEnded(SessionEnd) override {}

private:
    void send(const std::string& traveller, std::shared_ptr<ImMessageBody> body, const Agent& agent);
    std::string sendMade(const std::string& traveller, std::shared_ptr<ImMessageBody> body, const std::string& problem);
    // Puts a file on the server's file share; its address, or nothing. Waits at most kUploadTimeout.
    std::optional<std::string> putFile(const std::string& name, Data bytes);
    ConciergeMedia::PutFile fileShare();
    // Runs `start` with a completion and waits for it at most kRoomAnswerLimit; what went wrong, or empty.
    static std::string roomAnswer(const std::function<void(ImTransport::Done)>& start);
    std::string newMessageId(int64_t now);

    ProsodyServer& server_;
    std::shared_ptr<XmppTransport> transport_;
    mutable std::mutex mutex_;
    std::string account_;
    std::string automaticReply_;
    Agent replyAgent_;
    std::vector<std::shared_ptr<ImMessage>> received_;
    std::set<std::string> undelivered_;  // sent since the last deliver(), no delivery receipt yet
    std::map<std::string, std::set<std::string>> rooms_;  // the rooms it is in, with whom it saw come
    uint64_t nextNumber_ = 1;
};
