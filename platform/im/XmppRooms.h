#pragma once

// XmppRooms keeps this account's chat rooms on an XMPP server's multi-user chat service
// (XEP-0045, on the domain "conference.<accounts' domain>"): a room "lobby" is
// lobby@conference.<domain>, and the account takes its own name as its nickname there; when someone
// else holds that name already (a conflict, 409), the join tries once more under the name with a
// random suffix, as common clients do. It makes the presences that join and leave, reads the room's
// presences (join and leave answers, others coming and going, being kicked, the room destroyed)
// and the room's messages' addresses. Who an occupant is, is what the room says: the real address
// it gives in the occupant's presence (a non-anonymous room, or one we moderate), never the
// nickname, which anyone may take.
// A join asks for no history: the room's messages reach the app from the join on; it asks the
// room's name first, which the join completes with. After a new connection every room joined is
// asked first whether it is still there, and joined again only when it is: a join makes a room
// that is gone (destroyed while we were away, or ended with the server), and we would own an empty
// one that nobody else knows. A room that is gone is taken as destroyed, as when the room says so
// live; one that refuses the join counts as left. The way back waits as a log-in step does, on
// progress: each thing the server sends gives it the step's whole wait again (a slow link is not a
// dead room), up to the longest a message waits. A room given up on is told, and kept: its late
// answer still takes the account back in, on the same connection. A moderator
// (the room's owner: whoever made it by joining first) can take an occupant out of a room, and the
// owner can end the room; the app never does either, the local service's concierge does.
//
// Ownership: owned by XmppTransport; the stanzas it makes are the caller's to send and release.
// Threads: the transport's thread only; answers and delegate calls run there, inside the calls below.

#include "platform/im/ImTransport.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

struct _xmpp_ctx_t;
struct _xmpp_stanza_t;

class XmppRooms {
public:
    using Clock = std::chrono::steady_clock;
    // Longest wait for the room service to answer a join or a leave.
    static constexpr std::chrono::seconds kAnswerTimeout{10};
    // Most rooms joined or being joined at once; a join beyond fails at once.
    static constexpr size_t kMostRooms = 64;
    // Most kicks and destroys waiting for their answer; one beyond fails at once.
    static constexpr size_t kMostModerations = 64;
    // Most occupants of a room kept track of; who comes beyond is not news and is known only by its
    // nickname.
    static constexpr size_t kMostOccupants = 1000;
    // The longest room name kept, in bytes.
    static constexpr size_t kLongestName = 1024;

    // Longest silence of the server while on the way back into a room after a new connection, and
    // the longest that way takes in all.
    struct RejoinWaits {
        std::chrono::milliseconds step;
        std::chrono::milliseconds longest;
    };

    explicit XmppRooms(std::string domain);
    XmppRooms(const XmppRooms&) = delete;
    XmppRooms& operator=(const XmppRooms&) = delete;

    void setAccount(const std::string& account) { nickname_ = account; }
    void setRejoinWaits(RejoinWaits waits) { rejoinWaits_ = waits; }
    std::string jidOf(const std::string& roomId) const { return roomId + "@" + service_; }
    // The room id when `jid` (bare or with a nickname) is a room of the service; empty otherwise.
    std::string roomOf(const std::string& jid) const;
    bool isIn(const std::string& roomId) const;
    // Our nickname in the room; empty when we are not in it.
    std::string nicknameIn(const std::string& roomId) const;
    // The real bare address of the occupant `nickname` as the room told it; empty when the room
    // did not (an anonymous room) or nobody of that name is there.
    std::string realJidOf(const std::string& roomId, const std::string& nickname) const;

    // The presence that joins, or null when the join is answered at once (already in, too many).
    _xmpp_stanza_t* join(_xmpp_ctx_t* ctx, const std::string& roomId, ImTransport::Joined done);
    // The question of the room's name (XEP-0030 disco#info, the muc#roomconfig_roomname field) to
    // send before the presence that joins: the room answers in order, so the name is in before the
    // join completes with it. onInfo takes the room's answer (the transport has checked that the room
    // gave it); a room that does not answer, or has no name, completes with an empty one.
    _xmpp_stanza_t* infoRequest(_xmpp_ctx_t* ctx, const std::string& roomId) const;
    void onInfo(_xmpp_stanza_t* iq);
    // The presence that leaves, or null when the leave is answered at once (not in the room).
    _xmpp_stanza_t* leave(_xmpp_ctx_t* ctx, const std::string& roomId, ImTransport::Done done);
    // After a new connection: the presences that join again the rooms being joined, and the
    // questions (disco#info) to each room joined whether it is still there, for onRejoinAnswer.
    struct Rejoin {
        std::vector<_xmpp_stanza_t*> presences;
        std::vector<_xmpp_stanza_t*> questions;
    };
    Rejoin rejoin(_xmpp_ctx_t* ctx);
    // A room's answer to the question of rejoin (the transport has checked that the room gave it):
    // the presence that joins it again, or null when it is gone (the delegate hears it destroyed) or
    // refused.
    _xmpp_stanza_t* onRejoinAnswer(_xmpp_ctx_t* ctx, _xmpp_stanza_t* iq, ImTransportDelegate* delegate);
    // Whether we are on the way back into the room after a new connection: messages to it wait.
    bool isRejoining(const std::string& roomId) const;
    // Whether the way back into the room was given up on: messages to it fail at once, until its
    // late answer takes us back in.
    bool isGivenUp(const std::string& roomId) const;
    // Something came from the server: the rooms we are on the way back into wait a whole step again.
    void heard(Clock::time_point now);

    // The request that takes the occupant `nickname` out of the room (a kick), or null when answered
    // at once (a bad room id, too many requests under way).
    _xmpp_stanza_t* kick(_xmpp_ctx_t* ctx, const std::string& roomId, const std::string& nickname,
                         ImTransport::Done done);
    // The request that ends the room, telling its occupants `reason`; null when answered at once.
    _xmpp_stanza_t* destroy(_xmpp_ctx_t* ctx, const std::string& roomId, const std::string& reason,
                            ImTransport::Done done);
    // The room's answer to a kick or a destroy (the transport has checked that the room gave it).
    void onModerationAnswer(_xmpp_stanza_t* iq);

    // A presence from a room of the service. Returns the presence that joins again under another
    // nickname when the room refused ours as taken; null otherwise.
    _xmpp_stanza_t* onPresence(_xmpp_ctx_t* ctx, _xmpp_stanza_t* presence, ImTransportDelegate* delegate);
    // Fails the joins and leaves that waited too long, and gives up on the rooms that did not take
    // us back in time (the delegate hears it).
    void expire(Clock::time_point now, ImTransportDelegate* delegate);
    // When expire() next has something to fail; Clock::time_point::max() when nothing waits.
    Clock::time_point nextExpiry() const;
    // Fails everything under way and forgets every room: the account logged out.
    void clear(const ImError& error);

private:
    struct Room {
        std::string nickname;    // ours
        bool renamed = false;    // the join took another nickname after a conflict
        bool joined = false;
        bool rejoining = false;  // joined again after a new connection: who is there is not news
        bool asking = false;     // after a new connection, waiting for the room to say it is still there
        bool givenUp = false;    // rejoining took too long: told, and waiting for a late answer
        Clock::time_point rejoinStart;
        std::map<std::string, std::string> occupants;  // by nickname: the real bare address the room told, or empty
        std::string name;        // what the room calls itself; empty when it has no name
        ImTransport::Joined joinDone;
        ImTransport::Done leaveDone;
        Clock::time_point deadline;
    };

    _xmpp_stanza_t* presenceTo(_xmpp_ctx_t* ctx, const std::string& roomId, bool available) const;
    // The join again under another nickname, when the room refused ours as taken and we have not tried yet.
    _xmpp_stanza_t* joinRenamed(_xmpp_ctx_t* ctx, const std::string& roomId, _xmpp_stanza_t* refusal);
    void onOccupantPresence(Room& room, const std::string& roomId, const std::string& nickname, _xmpp_stanza_t* x,
                            bool unavailable, ImTransportDelegate* delegate);
    void onOwnPresence(_xmpp_stanza_t* presence, const std::string& roomId, bool unavailable,
                       ImTransportDelegate* delegate);
    void finishJoin(const std::string& roomId, std::optional<ImError> error);
    void forgetRefusedRejoin(const std::string& roomId, ImTransportDelegate* delegate);
    Clock::time_point rejoinDeadline(const Room& room, Clock::time_point now) const;
    static bool waitsForAnswer(const Room& room);
    _xmpp_stanza_t* moderation(_xmpp_ctx_t* ctx, const std::string& roomId, const char* ns, _xmpp_stanza_t* item,
                               ImTransport::Done done);
    struct Moderation {
        ImTransport::Done done;
        Clock::time_point deadline;
    };

    const std::string service_;
    std::string nickname_;
    RejoinWaits rejoinWaits_{};
    std::map<std::string, Room> rooms_;
    std::map<std::string, Moderation> moderations_;  // by the id of the request
};
