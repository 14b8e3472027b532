#pragma once

// ConsoleRooms: the console's chat-room commands beside the chat screen. No screen of the app opens a
// chat room, so `room ID` opens the chat screen on one; the concierge's commands act in the room from
// the other side (enter, leave, speak, take the traveller out, end the room, who it sees there).
// While the app shows that room, each runs the main loop until the app has heard of what the
// concierge did (a bounded wait); what the app heard of rooms it learns as a listener of the app's
// chat service.
//
// Ownership: held by the console, with the concierge end it shares. Threads: main thread only.

#include "platform/im/ImChatListener.h"
#include "service/ConciergeEnd.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class ChatViewController;

class ConsoleRooms : public ImChatListener, public std::enable_shared_from_this<ConsoleRooms> {
public:
    // What a command did: what went wrong (then nothing else counts), or a line to print above the screen.
    struct Outcome {
        std::string problem;
        std::string note;
    };

    // `limit` bounds each wait for the app.
    ConsoleRooms(std::shared_ptr<ConciergeEnd> concierge, std::chrono::milliseconds limit);
    ConsoleRooms(const ConsoleRooms&) = delete;
    ConsoleRooms& operator=(const ConsoleRooms&) = delete;

    // The chat screen on chat room `room` was just pushed: waits until its join is answered.
    Outcome waitForJoin(ChatViewController& chat);

    // The concierge's side; `traveller` is the messaging account the app logged in with.
    Outcome enter(const std::string& room);
    Outcome leave(const std::string& room);
    Outcome say(const std::string& arguments);  // "ROOM TEXT"
    Outcome kick(const std::string& room, const std::string& traveller);
    Outcome destroy(const std::string& arguments);  // "ROOM [REASON]"
    // Who the concierge sees in the room, once the traveller's presence there agrees with whether the
    // app shows the room (or the wait is over).
    Outcome people(const std::string& room, const std::string& traveller);

    // ImChatListener
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override;
    void onChatroomJoin(const ImChatroom& room, const std::string& username) override;
    void onChatroomLeave(const ImChatroom& room, const std::string& username) override;
    void onKickedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) override;

    // Most of what the app heard that is kept for the waits.
    static constexpr size_t kKeptEvents = 200;

private:
    enum class Heard { Joined, Left, Removed, Message };
    struct Event {
        uint64_t number = 0;
        Heard what = Heard::Message;
        std::string room;
        std::string detail;  // the occupant, or the message's id
    };

    void listen();
    void record(Heard what, const std::string& room, const std::string& detail);
    // Runs the main loop until the app hears `what` in `room` (with `detail`, unless empty) after
    // event number `after`; false when the time is up.
    bool waitForApp(Heard what, const std::string& room, const std::string& detail, uint64_t after);
    // After the concierge acted in `room`: waits for the app to hear `what` when it shows the room.
    Outcome afterAction(const std::string& done, Heard what, const std::string& room, const std::string& detail,
                        uint64_t after);
    static bool appShows(const std::string& room);

    std::shared_ptr<ConciergeEnd> concierge_;
    std::chrono::milliseconds limit_;
    std::deque<Event> heard_;
    uint64_t lastNumber_ = 0;
};
