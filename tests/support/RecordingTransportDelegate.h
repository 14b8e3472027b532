#pragma once

// A transport delegate for tests of a real transport: it keeps everything the transport reports, as
// it comes from the transport's thread, for the test to read from its own.

#include "platform/im/ImTransport.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

class RecordingTransportDelegate : public ImTransportDelegate {
public:
    struct Sent {
        std::string id;
        std::optional<ImError> error;
    };

    bool transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool offline) override
    {
        std::lock_guard lock(mutex_);
        for (auto& message : messages)
            (offline ? offline_ : received_).push_back(message);
        ++batches_;
        return true;
    }
    void transportSendFinished(const std::string& messageId, std::optional<ImError> error) override
    {
        std::lock_guard lock(mutex_);
        sent_.push_back({messageId, error});
    }
    void transportReceivedReceipt(const ImReceipt& receipt) override
    {
        std::lock_guard lock(mutex_);
        receipts_.push_back(receipt);
    }
    // Written as "room: name joined" and "room: kicked", in the order they came.
    void transportChatroomOccupant(const ImChatroom& room, const std::string& username, bool joined) override
    {
        std::lock_guard lock(mutex_);
        occupants_.push_back(room.id + ": " + username + (joined ? " joined" : " left"));
    }
    void transportRemovedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) override
    {
        std::lock_guard lock(mutex_);
        removals_.push_back(room.id + (reason == ImChatroomRemovalReason::Kicked ? ": kicked" : ": destroyed"));
    }
    void transportChatroomNotRejoined(const ImChatroom& room) override
    {
        std::lock_guard lock(mutex_);
        removals_.push_back(room.id + ": not taken back");
    }
    void transportGroupLeft(const ImGroup&, ImGroupLeaveReason) override {}
    void transportGroupUpdated(const ImGroup&) override {}
    void transportSessionEnded(SessionEnd why) override
    {
        std::lock_guard lock(mutex_);
        sessionEnds_.push_back(why);
    }

    std::optional<int64_t> transportNewestReceived() override { return locked(newestHeld_); }
    // Asked once at each log-in and reconnection.
    std::optional<std::string> transportArchivePosition() override
    {
        std::lock_guard lock(mutex_);
        ++sessions_;
        return std::nullopt;
    }

    // What the delegate says its history holds, as a client's history would.
    void setNewestHeld(std::optional<int64_t> newest)
    {
        std::lock_guard lock(mutex_);
        newestHeld_ = newest;
    }
    std::vector<std::shared_ptr<ImMessage>> received() const { return locked(received_); }
    std::vector<std::shared_ptr<ImMessage>> offline() const { return locked(offline_); }
    std::vector<Sent> sent() const { return locked(sent_); }
    // Whether the server took each of `ids`. Counted by id, not by how many finished: the
    // acknowledgement of an earlier message may come in between, and a count would then step past
    // the one it waits for.
    bool tookAll(const std::vector<std::string>& ids) const
    {
        std::unordered_set<std::string> taken;
        {
            std::lock_guard lock(mutex_);
            for (const Sent& sent : sent_)
                if (!sent.error)
                    taken.insert(sent.id);
        }
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return taken.contains(id); });
    }
    std::vector<ImReceipt> receipts() const { return locked(receipts_); }
    int batches() const { return locked(batches_); }
    int sessions() const { return locked(sessions_); }  // log-ins and reconnections that came through
    std::vector<std::string> occupants() const { return locked(occupants_); }
    std::vector<std::string> removals() const { return locked(removals_); }
    std::vector<SessionEnd> sessionEnds() const { return locked(sessionEnds_); }

private:
    template <typename T>
    T locked(const T& value) const
    {
        std::lock_guard lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ImMessage>> received_;
    std::vector<std::shared_ptr<ImMessage>> offline_;
    std::vector<Sent> sent_;
    std::vector<ImReceipt> receipts_;
    int batches_ = 0;
    int sessions_ = 0;
    std::vector<SessionEnd> sessionEnds_;
    std::optional<int64_t> newestHeld_;
    std::vector<std::string> occupants_;
    std::vector<std::string> removals_;
};
