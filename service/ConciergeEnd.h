#pragma once

// ConciergeEnd is the concierge's side of the chat as `corvel`'s console drives it: the agents write
// to the traveller (texts, voice, pictures, movies, places), read what the traveller sent, and have
// the service refuse the traveller's next message. Two ends stand behind it: ScriptedConcierge, over
// the in-process scripted server (tests and fuzz targets), and XmppConcierge, an XMPP client of a
// real server (`corvel`).
//
// `traveller` is the messaging account the app logged in with, or will log in with: what is sent
// while it is away waits on the server.
//
// The concierge also takes part in chat rooms (by room id) where its end keeps them (XmppConcierge:
// the first to enter a new room owns it, and only the owner can take someone out or end the room);
// an end that keeps none answers each room call with why.
//
// Ownership: held by the console. Threads: main thread; deliver() runs the main loop.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ConciergeEnd {
public:
    virtual ~ConciergeEnd() = default;

    // Each returns what went wrong for the person to read; empty when the message went out.
    virtual std::string say(const std::string& traveller, const std::string& text) = 0;
    virtual std::string sendVoice(const std::string& traveller, const std::string& amrPath) = 0;
    virtual std::string sendImage(const std::string& traveller, const std::string& path) = 0;
    virtual std::string sendVideo(const std::string& traveller, const std::string& path) = 0;
    virtual std::string sendLocation(const std::string& traveller, double latitude, double longitude,
                                     const std::string& address) = 0;
    // A read receipt for every message of `traveller` not read yet; the ids of those messages.
    virtual std::vector<std::string> readEverything(const std::string& traveller) = 0;
    // The service refuses the traveller's next message with `code`; returns what went wrong, or nothing.
    virtual std::string refuseNextSend(const std::string& traveller, int code) = 0;
    // Runs the main loop until the messages sent so far have reached the app logged in as the
    // traveller, or `limit` has passed; false when they did not all arrive.
    virtual bool deliver(std::chrono::milliseconds limit) = 0;
    // Why the messaging server cannot be reached now, for the person to read (it does not answer
    // within `limit`: stopped, gone or overwhelmed); empty when it answers. Asked before a wait on the
    // server, so that a stopped one costs a moment and not the wait's whole bound.
    virtual std::string unreachable(std::chrono::milliseconds limit) const
    {
        (void)limit;
        return {};
    }

    // Chat rooms. Each returns what went wrong for the person to read; empty when done.
    virtual std::string enterRoom(const std::string& room) { return noRooms(room); }
    virtual std::string leaveRoom(const std::string& room) { return noRooms(room); }
    // The first agent says `text` in the room; `messageId` gets the message's id.
    virtual std::string sayInRoom(const std::string& room, const std::string& text, std::string& messageId)
    {
        (void)text, (void)messageId;
        return noRooms(room);
    }
    // Takes the occupant `traveller` out of the room.
    virtual std::string kickFromRoom(const std::string& room, const std::string& traveller)
    {
        (void)traveller;
        return noRooms(room);
    }
    // Ends the room; its occupants are told `reason`.
    virtual std::string destroyRoom(const std::string& room, const std::string& reason)
    {
        (void)reason;
        return noRooms(room);
    }
    // Who else the concierge has seen come into the room since it entered, and not leave; nothing
    // when the concierge is not in it.
    virtual std::optional<std::set<std::string>> roomOccupants(const std::string& room) const
    {
        (void)room;
        return std::nullopt;
    }

private:
    static std::string noRooms(const std::string& room)
    {
        return "the concierge keeps no chat rooms on this messaging service (chat room " + room + ")";
    }
};
