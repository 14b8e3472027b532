/*
 * Runs the concierge side of the traveller chat over an XmppTransport and blocks its callers until
 * the transport or server answers, always within a bound. Outgoing calls build an ImMessage that
 * carries the logged-in account and an agent's extension, and hand it to transport_. The
 * transport's delegate callbacks record incoming messages, delivery receipts and room occupants.
 * Every piece of shared state (account_, received_, undelivered_, rooms_, automaticReply_ and
 * nextNumber_) is touched only under mutex_. Each blocking call wraps a transport completion in a
 * heap-held promise and waits on its future with a time limit. login should come first, because
 * send stamps every message with the stored account.
 */
#include "service/im/XmppConcierge.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImTextBody.h"
#include "service/ConciergeMedia.h"

#include <cmath>
#include <filesystem>
#include <future>

namespace {

// Returned by sendMade, refuseNextSend and kickFromRoom whenever the traveller name is empty.
const char* const kNoTraveller = "the concierge has nobody to write to yet: log in first (tab 我的)";

}  // namespace

XmppConcierge::XmppConcierge(ProsodyServer& server)
    : server_(server)
    , transport_(std::make_shared<XmppTransport>(server.host(), ProsodyServer::kDomain))
{
    // Registers this object for the transport's callbacks; from then on messages, receipts and
    // room events arrive through the transport* methods below.
    transport_->setDelegate(this);
}

XmppConcierge::~XmppConcierge()
{
    // Cleared before the members go away, so a late callback from the transport cannot reach this
    // half-destroyed object.
    transport_->setDelegate(nullptr);
}

std::optional<ImError> XmppConcierge::login(const std::string& account, const std::string& password,
                                            std::chrono::milliseconds timeout)
{
    {
        std::lock_guard lock(mutex_);
        // Stored before the attempt and kept even if the login fails; send and sayInRoom stamp it
        // as the sender.
        account_ = account;
    }
    // The callback owns a share of the promise, so an answer that arrives after the timeout still
    // sets a live promise rather than one on a finished stack frame.
    auto answer = std::make_shared<std::promise<std::optional<ImError>>>();
    transport_->login(account, password, [answer](std::optional<ImError> error) { answer->set_value(error); });
    auto future = answer->get_future();
    // On timeout the later answer, if any, is simply dropped.
    if (future.wait_for(timeout) != std::future_status::ready)
        return ImError{ImError::ServerUnreachable, "the messaging server did not answer the concierge's log-in"};
    return future.get();
}

void XmppConcierge::send(const std::string& traveller, std::shared_ptr<ImMessageBody> body, const Agent& agent)
{
    auto message = std::make_shared<ImMessage>(traveller, std::vector<std::shared_ptr<ImMessageBody>>{std::move(body)});
    // Clock::now() is in fractional seconds; for example 12.3456 becomes 12346 ms, and the same
    // value feeds both the id and the timestamp.
    int64_t now = int64_t(std::llround(Clock::now() * 1000));
    message->setId(newMessageId(now));
    {
        std::lock_guard lock(mutex_);
        message->setSender(account_);
        // The id goes into undelivered_ before transport_->send, so even an immediate delivery
        // receipt finds it and erases it, and deliver() then stops waiting for it.
        undelivered_.insert(message->id());
    }
    message->setTimestampMs(now);
    message->setExtension(ConciergeAgents::extensionOf(agent));
    transport_->send(std::move(message));
}

std::string XmppConcierge::newMessageId(int64_t now)
{
    // Takes mutex_ itself, and std::mutex is not recursive, so callers must not hold it; send and
    // sayInRoom call this outside their own locked blocks.
    std::lock_guard lock(mutex_);
    // With now = 1700 and nextNumber_ = 3 the id is "concierge-1700-3". The counter is shared with
    // putFile's folders, so two ids made in the same millisecond still differ.
    return "concierge-" + std::to_string(now) + "-" + std::to_string(nextNumber_++);
}

std::string XmppConcierge::sendMade(const std::string& traveller, std::shared_ptr<ImMessageBody> body,
                                    const std::string& problem)
{
    // A null body means the media could not be built; the builder's problem text is returned and
    // nothing is sent. This check comes before the traveller check, so a media error wins.
    if (!body)
        return problem;
    if (traveller.empty())
        return kNoTraveller;
    send(traveller, std::move(body), ConciergeAgents::firstAgent());
    // An empty string means the message was handed to the transport; it does not mean it was
    // delivered.
    return {};
}

std::string XmppConcierge::say(const std::string& traveller, const std::string& text)
{
    return sendMade(traveller, std::make_shared<ImTextBody>(text), {});
}

std::string XmppConcierge::sendVoice(const std::string& traveller, const std::string& amrPath)
{
    std::string problem;
    // The builder fills `problem` when it returns no body; fileShare is passed as its PutFile, so
    // any upload runs through putFile.
    auto body = ConciergeMedia::voiceBody(amrPath, fileShare(), problem);
    return sendMade(traveller, std::move(body), problem);
}

std::string XmppConcierge::sendImage(const std::string& traveller, const std::string& path)
{
    std::string problem;
    auto body = ConciergeMedia::imageBody(path, fileShare(), problem);
    return sendMade(traveller, std::move(body), problem);
}

std::string XmppConcierge::sendVideo(const std::string& traveller, const std::string& path)
{
    std::string problem;
    auto body = ConciergeMedia::videoBody(path, fileShare(), problem);
    return sendMade(traveller, std::move(body), problem);
}

std::string XmppConcierge::sendLocation(const std::string& traveller, double latitude, double longitude,
                                        const std::string& address)
{
    std::string problem;
    // Needs no file share, so no upload wait happens here.
    auto body = ConciergeMedia::locationBody(latitude, longitude, address, problem);
    return sendMade(traveller, std::move(body), problem);
}

ConciergeMedia::PutFile XmppConcierge::fileShare()
{
    // Captures this, so the returned function must not be called once the concierge is gone.
    return [this](const std::string& name, Data bytes) { return putFile(name, std::move(bytes)); };
}

std::optional<std::string> XmppConcierge::putFile(const std::string& name, Data bytes)
{
    // A folder of its own per file, so that the upload carries the file's own name, the one the
    // traveller's player shows.
    std::string folder;
    {
        std::lock_guard lock(mutex_);
        // Each call takes a fresh number, for example .../concierge-files/4, so files of the same
        // name never meet.
        folder = server_.folder() + "/concierge-files/" + std::to_string(nextNumber_++);
    }
    // Only the last path component of `name` is kept, so "a/b/clip.amr" becomes <folder>/clip.amr.
    std::string file = folder + "/" + std::filesystem::path(name).filename().string();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // If the folder cannot be made or the bytes cannot be written, the call returns nothing and no
    // upload starts.
    if (error || !ImAttachmentFiles::write(file, bytes))
        return std::nullopt;
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    transport_->upload(file, [answer](std::string url, std::optional<ImError> error) {
        answer->set_value(error ? std::nullopt : std::optional<std::string>(url));
    });
    auto future = answer->get_future();
    if (future.wait_for(kUploadTimeout) != std::future_status::ready)
        return std::nullopt;  // the file stays until the upload lets go of it
    // Removal errors are ignored; the address, or nothing on an upload error, still comes back.
    std::filesystem::remove_all(folder, error);
    return future.get();
}

std::vector<std::string> XmppConcierge::readEverything(const std::string& traveller)
{
    std::vector<std::string> read;
    // The lock is held for the whole walk, including the receipt sends, so incoming messages
    // cannot change received_ underneath it.
    std::lock_guard lock(mutex_);
    for (const auto& message : received_) {
        // Only the traveller's messages that are not yet acknowledged qualify, so a second call
        // returns nothing for the same messages. Messages already trimmed from received_ are never
        // acknowledged here.
        if (message->sender() != traveller || message->readAcknowledged())
            continue;
        message->setReadAcknowledged(true);
        transport_->sendReceipt({ImReceiptKind::Read, message->id(), message->sender(), "", 0});
        read.push_back(message->id());
    }
    return read;
}

std::string XmppConcierge::refuseNextSend(const std::string& traveller, int code)
{
    if (traveller.empty())
        return kNoTraveller;
    // The server gives back a problem text or nothing; nothing becomes an empty string, meaning
    // the refusal is set.
    return server_.refuseNextMessage(traveller, code).value_or("");
}

std::string XmppConcierge::unreachable(std::chrono::milliseconds limit) const
{
    if (server_.answers(limit))
        return {};
    return "the messaging server at " + server_.host() + " does not answer (it is stopped, gone or overloaded): "
           "try again once it runs";
}

bool XmppConcierge::deliver(std::chrono::milliseconds limit)
{
    // Runs the main run loop and rechecks under the lock until every tracked id has its receipt or
    // `limit` passes.
    bool delivered = RunLoop::main().spinUntil([this] {
        std::lock_guard lock(mutex_);
        return undelivered_.empty();
    }, limit);
    std::lock_guard lock(mutex_);
    // Cleared even after a timeout, so the next call waits only for messages sent after this one.
    undelivered_.clear();
    return delivered;
}

void XmppConcierge::setAutomaticReply(std::string text, Agent agent)
{
    std::lock_guard lock(mutex_);
    // An empty text turns automatic replies off, because transportReceivedMessages then returns
    // before replying.
    automaticReply_ = std::move(text);
    replyAgent_ = std::move(agent);
}

std::vector<std::shared_ptr<ImMessage>> XmppConcierge::received() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy of the list; the message objects themselves are shared with received_.
    return received_;
}

bool XmppConcierge::transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool)
{
    for (const auto& message : messages) {
        // Delivery receipts go out only for one-to-one messages that ask for one, before anything
        // is stored.
        if (message->receiptRequested() && message->chatType() == ImChat::Single)
            transport_->sendReceipt({ImReceiptKind::Delivered, message->id(), message->sender(), "", 0});
    }
    std::string reply;
    Agent agent;
    {
        std::lock_guard lock(mutex_);
        for (const auto& message : messages)
            received_.push_back(message);
        // Keeps the newest kKeptMessages; for example, 1003 stored messages lose their oldest 3.
        if (received_.size() > kKeptMessages)
            received_.erase(received_.begin(), received_.end() - kKeptMessages);
        // Copied under the lock and used after it is released, because send takes mutex_ itself.
        reply = automaticReply_;
        agent = replyAgent_;
    }
    if (reply.empty())
        return true;
    for (const auto& message : messages) {
        // With a reply set, every message in the batch is marked read, gets a Read receipt and is
        // answered to its sender as the chosen agent.
        message->setReadAcknowledged(true);
        transport_->sendReceipt({ImReceiptKind::Read, message->id(), message->sender(), "", 0});
        send(message->sender(), std::make_shared<ImTextBody>(reply), agent);
    }
    return true;
}

void XmppConcierge::transportReceivedReceipt(const ImReceipt& receipt)
{
    // Read receipts are ignored. An unknown id in a Delivered receipt is a no-op.
    if (receipt.kind != ImReceiptKind::Delivered)
        return;
    std::lock_guard lock(mutex_);
    undelivered_.erase(receipt.messageId);
}

// Chat rooms

std::string XmppConcierge::roomAnswer(const std::function<void(ImTransport::Done)>& start)
{
    // Uses the same heap-held promise as login, so a completion that arrives after
    // kRoomAnswerLimit is harmless.
    auto answer = std::make_shared<std::promise<std::optional<ImError>>>();
    start([answer](std::optional<ImError> error) { answer->set_value(error); });
    auto future = answer->get_future();
    if (future.wait_for(kRoomAnswerLimit) != std::future_status::ready)
        return "the chat room service did not answer the concierge";
    std::optional<ImError> error = future.get();
    // The error's description, or empty on success.
    return error ? error->description : "";
}

std::string XmppConcierge::enterRoom(const std::string& room)
{
    bool wasIn = false;
    {
        // Kept before the join: who comes right after it is news already.
        std::lock_guard lock(mutex_);
        wasIn = rooms_.contains(room);
        // The room limit applies only to a room not yet entered, so re-entering one the concierge
        // is already in is allowed even at the limit.
        if (!wasIn && rooms_.size() >= XmppRooms::kMostRooms)
            return "the concierge is in too many chat rooms to enter " + room;
        // Inserts an empty occupant set for a new room and leaves an existing room's occupants as
        // they are.
        rooms_[room];
    }
    std::string problem = roomAnswer([&](ImTransport::Done done) {
        transport_->joinChatroom(room, [done](const ImChatroom&, std::optional<ImError> error) { done(error); });
    });
    // A failed join removes the entry only if this call created it; an earlier membership stays.
    if (!problem.empty() && !wasIn) {
        std::lock_guard lock(mutex_);
        rooms_.erase(room);
    }
    return problem;
}

std::string XmppConcierge::leaveRoom(const std::string& room)
{
    std::string problem = roomAnswer([&](ImTransport::Done done) { transport_->leaveChatroom(room, done); });
    std::lock_guard lock(mutex_);
    // Forgotten whatever the answer, including an error or a timeout.
    rooms_.erase(room);
    return problem;
}

std::string XmppConcierge::sayInRoom(const std::string& room, const std::string& text, std::string& messageId)
{
    {
        std::lock_guard lock(mutex_);
        // Membership is decided by rooms_ alone, so sending needs a successful enterRoom and no
        // later leave or removal.
        if (!rooms_.contains(room))
            return "the concierge is not in chat room " + room + ": room-enter first";
    }
    auto message = std::make_shared<ImMessage>(room, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    int64_t now = int64_t(std::llround(Clock::now() * 1000));
    message->setId(newMessageId(now));
    // Room messages are not added to undelivered_, so deliver() never waits for them.
    message->setChatType(ImChat::Room);
    {
        std::lock_guard lock(mutex_);
        message->setSender(account_);
    }
    message->setTimestampMs(now);
    message->setExtension(ConciergeAgents::extensionOf(ConciergeAgents::firstAgent()));
    // The id is handed back before sending; the function returns empty once the message is queued.
    messageId = message->id();
    transport_->send(std::move(message));
    return {};
}

std::string XmppConcierge::kickFromRoom(const std::string& room, const std::string& traveller)
{
    if (traveller.empty())
        return kNoTraveller;
    // rooms_ is not touched here; the occupant list changes only when transportChatroomOccupant
    // reports the leave.
    return roomAnswer([&](ImTransport::Done done) { transport_->kickFromChatroom(room, traveller, done); });
}

std::string XmppConcierge::destroyRoom(const std::string& room, const std::string& reason)
{
    std::string problem = roomAnswer([&](ImTransport::Done done) { transport_->destroyChatroom(room, reason, done); });
    // The room is forgotten only when the service confirms it was destroyed.
    if (problem.empty()) {
        std::lock_guard lock(mutex_);
        rooms_.erase(room);
    }
    return problem;
}

std::optional<std::set<std::string>> XmppConcierge::roomOccupants(const std::string& room) const
{
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(room);
    if (found == rooms_.end())
        return std::nullopt;
    // Returns a copy of the occupants seen so far, possibly empty; no value at all means the
    // concierge is not in the room.
    return found->second;
}

void XmppConcierge::transportChatroomOccupant(const ImChatroom& room, const std::string& username, bool joined)
{
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(room.id);
    // Events for rooms the concierge has not entered are dropped.
    if (found == rooms_.end())
        return;
    // Leaves are always applied. Joins stop being recorded once kMostOccupantsKept names are held,
    // and a repeated join changes nothing because the container is a set.
    if (!joined)
        found->second.erase(username);
    else if (found->second.size() < kMostOccupantsKept)
        found->second.insert(username);
}

void XmppConcierge::transportRemovedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason)
{
    std::lock_guard lock(mutex_);
    // Whatever the removal reason, the room and its occupants are forgotten, so sayInRoom then
    // refuses it.
    rooms_.erase(room.id);
}
