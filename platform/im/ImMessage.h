#pragma once

// A chat message as the messaging client hands it to the app: who sent it to whom, in which
// conversation, when, its bodies (the first is the one the app shows), the extension dictionary
// that the customer-service back end reads and writes, and its delivery and read state.
//
// Messages are shared (std::shared_ptr) between the client and the app's views and view models,
// which read them on the main thread and on their own queues. The identity fields (id, parties,
// conversation, chat type, time, bodies) are set before a message is shared and do not change
// after; the state (delivery, read marks, extension) changes as the service reports, so it is kept
// under a lock and its accessors are safe from any thread. A message is an app object, so that it
// can ride in a notification.

#include "platform/foundation/Value.h"
#include "platform/im/ImMessageBody.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The kind of conversation: 0 a single chat, 1 a group, 2 a chat room.
using ImChatType = int64_t;
struct ImChat {
    static constexpr ImChatType Single = 0;
    static constexpr ImChatType Group = 1;
    static constexpr ImChatType Room = 2;
};

// Where an own message stands on its way to the peer.
enum class ImDeliveryState : int64_t {
    Pending = 0,     // prepared, not handed to the server yet
    Delivering = 1,  // with the server
    Delivered = 2,   // the server took it
    Failed = 3,
};

class ImMessage : public AppObject {
public:
    // Writes the message's current extension to wherever the message is stored; true on success.
    using ExtensionSaver = std::function<bool(const std::string& messageId, const Value& extension)>;

    ImMessage() = default;
    // A message for `receiver` (an account, or a group or room id) with the given bodies; the client
    // fills in the rest when it sends it.
    ImMessage(std::string receiver, std::vector<std::shared_ptr<ImMessageBody>> bodies);
    ImMessage(const ImMessage&) = delete;
    ImMessage& operator=(const ImMessage&) = delete;
    // A copy with copies of the bodies and of the state, not linked to any store.
    std::shared_ptr<ImMessage> clone() const;

    // Identity: set before the message is shared
    const std::string& id() const { return id_; }
    void setId(std::string id) { id_ = std::move(id); }
    // The id its sender gave it, which receipts name: id() unless this device had to give it another
    // because a message of someone else already held that one.
    const std::string& wireId() const { return wireId_.empty() ? id_ : wireId_; }
    void setWireId(std::string id) { wireId_ = std::move(id); }
    // Its place in the order the history took messages in (0 while not stored): with the time, the
    // total order that pages follow.
    int64_t arrival() const { return arrival_; }
    void setArrival(int64_t arrival) { arrival_ = arrival; }
    // For a single chat the other account, for a group or room its id.
    const std::string& conversationId() const { return conversationId_; }
    void setConversationId(std::string id) { conversationId_ = std::move(id); }
    const std::string& sender() const { return sender_; }  // the account it is from
    void setSender(std::string account) { sender_ = std::move(account); }
    const std::string& receiver() const { return receiver_; }  // an account, or a group or room id
    void setReceiver(std::string receiver) { receiver_ = std::move(receiver); }
    // In a group or a room the member who wrote it. In a room it is, as sender() is, the contact's
    // account when the room told that a contact spoke, else the speaker's address in the room
    // ("room@service/nickname"), whoever claims what: a nickname is anyone's to take.
    const std::string& groupSender() const { return groupSender_; }
    void setGroupSender(std::string account) { groupSender_ = std::move(account); }
    ImChatType chatType() const { return chatType_; }
    void setChatType(ImChatType type) { chatType_ = type; }
    int64_t timestampMs() const { return timestampMs_; }  // milliseconds since 1970
    void setTimestampMs(int64_t timestamp) { timestampMs_ = timestamp; }
    bool encrypted() const { return encrypted_; }
    void setEncrypted(bool encrypted) { encrypted_ = encrypted; }
    // A received message whose sender asked to hear that it reached this device; never kept in
    // the history, so a message read back from it asks nothing.
    bool receiptRequested() const { return receiptRequested_; }
    void setReceiptRequested(bool requested) { receiptRequested_ = requested; }
    // A received message whose sender asks to hear when it is read (a read mark); as it arrives the
    // chat service stores a message that does not as owing none (readAcknowledged).
    bool markable() const { return markable_; }
    void setMarkable(bool markable) { markable_ = markable; }
    const std::vector<std::shared_ptr<ImMessageBody>>& bodies() const { return bodies_; }
    void setBodies(std::vector<std::shared_ptr<ImMessageBody>> bodies) { bodies_ = std::move(bodies); }
    std::shared_ptr<ImMessageBody> firstBody() const { return bodies_.empty() ? nullptr : bodies_.front(); }

    // State: any thread
    struct State {
        ImDeliveryState delivery = ImDeliveryState::Pending;
        bool readLocally = false;          // seen on this device
        bool readAcknowledged = false;     // we sent a read receipt or owe none (received), or got one (own)
        bool deliverAcknowledged = false;  // we sent a delivery receipt (received) or got one (own)
        Value extension;                   // a dictionary, or nil when the message has none
    };
    State state() const;  // a snapshot
    void updateState(const std::function<void(State&)>& change);

    ImDeliveryState delivery() const { return field(&State::delivery); }
    void setDelivery(ImDeliveryState delivery) { updateState([&](State& s) { s.delivery = delivery; }); }
    bool readLocally() const { return field(&State::readLocally); }
    void setReadLocally(bool read) { updateState([&](State& s) { s.readLocally = read; }); }
    bool readAcknowledged() const { return field(&State::readAcknowledged); }
    void setReadAcknowledged(bool value) { updateState([&](State& s) { s.readAcknowledged = value; }); }
    bool deliverAcknowledged() const { return field(&State::deliverAcknowledged); }
    void setDeliverAcknowledged(bool value) { updateState([&](State& s) { s.deliverAcknowledged = value; }); }
    Value extension() const { return state().extension; }
    void setExtension(Value extension);
    // The extension as a store keeps it, JSON text (none: nil), read into a dictionary only when
    // something asks for it: a page of history shows most of its messages without asking.
    void setStoredExtension(std::optional<std::string> json);
    // The state to store: a snapshot without the extension, and the extension as JSON text (none
    // for nil), unread when nothing read it.
    std::pair<State, std::optional<std::string>> stateForStoring() const;
    // Stores the current extension with the stored message; false when the message is not stored
    // (never sent, received or stored through the client) or the store could not write it.
    bool saveExtension() const;
    void setExtensionSaver(ExtensionSaver saver);

private:
    std::string id_;
    std::string wireId_;
    int64_t arrival_ = 0;
    std::string conversationId_;
    std::string sender_;
    std::string receiver_;
    std::string groupSender_;
    ImChatType chatType_ = ImChat::Single;
    int64_t timestampMs_ = 0;
    bool encrypted_ = false;
    bool receiptRequested_ = false;
    bool markable_ = false;
    std::vector<std::shared_ptr<ImMessageBody>> bodies_;

    template <typename T> T field(T State::*member) const
    {
        std::lock_guard lock(mutex_);
        return state_.*member;
    }
    // Under mutex_: reads the stored extension into state_ once something asks for it.
    void readStoredExtension() const;

    mutable std::mutex mutex_;
    mutable State state_;
    mutable std::optional<std::string> storedExtension_;  // not read yet
    ExtensionSaver extensionSaver_;
};
