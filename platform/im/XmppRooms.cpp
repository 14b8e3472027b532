/*
 * Tracks the multi-user chat rooms the account is in, joining or leaving, keyed by room id under
 * "conference.<domain>", plus the moderation requests (kick, destroy) under way by iq id. Methods
 * that talk to the room service build the stanza to send and return it, or return null and call
 * the caller's callback at once when nothing goes out. Incoming presences, disco#info answers and
 * moderation answers move each room through its flags (joined, rejoining, asking, givenUp) and
 * complete the join or leave callbacks. After a new connection rejoin() first asks each joined
 * room for its info and then sends the join presence. nextExpiry() and expire() end waits that
 * pass their deadlines.
 */
#include "platform/im/XmppRooms.h"
#include "platform/im/XmppRequests.h"
#include "platform/im/XmppStanza.h"

#include <algorithm>
#include <strophe.h>

using XmppStanza::attribute;
using XmppStanza::addText;
using XmppStanza::adopt;
using XmppStanza::element;

namespace {

constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
constexpr const char* kMucUserNs = "http://jabber.org/protocol/muc#user";
constexpr const char* kMucAdminNs = "http://jabber.org/protocol/muc#admin";
constexpr const char* kStanzasNs = "urn:ietf:params:xml:ns:xmpp-stanzas";
constexpr const char* kMucOwnerNs = "http://jabber.org/protocol/muc#owner";
constexpr const char* kDiscoInfoNs = "http://jabber.org/protocol/disco#info";
constexpr const char* kDataFormsNs = "jabber:x:data";
constexpr const char* kRoomNameField = "muc#roomconfig_roomname";
// Status codes of the room service's presences
constexpr const char* kSelf = "110";
// Codes that, on our own unavailable presence, mean the room put us out; onOwnPresence reports
// them as Kicked.
constexpr const char* kBanned = "301";
constexpr const char* kKicked = "307";
constexpr const char* kRemovedByAffiliation = "321";
constexpr const char* kRemovedMembersOnly = "322";
// The room lost contact with us, as opposed to putting us out.
constexpr const char* kLostConnection = "333";

// The id becomes the node of the room's address, so any character that would change the address's
// shape is refused: "team" passes, "team@x" or "a/b" do not.
bool isRoomId(const std::string& roomId)
{
    return !roomId.empty() && roomId.find_first_of("@/ \"'&<>:") == std::string::npos;
}

// The first child of `parent` named `name` whose attribute `attributeName` is `value`.
xmpp_stanza_t* childWith(xmpp_stanza_t* parent, const char* name, const char* attributeName, const char* value)
{
    // A null parent yields null, so callers pass a possibly missing <x/> or form straight in.
    xmpp_stanza_t* child = parent ? xmpp_stanza_get_children(parent) : nullptr;
    for (; child; child = xmpp_stanza_get_next(child)) {
        const char* childName = xmpp_stanza_get_name(child);
        if (childName && std::string(childName) == name && attribute(child, attributeName) == value)
            return child;
    }
    return nullptr;
}

bool hasStatus(xmpp_stanza_t* x, const char* code)
{
    return childWith(x, "status", "code", code) != nullptr;
}

std::string resourceOf(const std::string& jid)
{
    size_t slash = jid.find('/');
    return slash == std::string::npos ? "" : jid.substr(slash + 1);
}

// The room's name in a disco#info result; empty when it has none. Anyone may make a room and name
// it: a name longer than a person would give it is none.
std::string roomNameIn(xmpp_stanza_t* iq, size_t longest)
{
    // Each step tolerates a missing element, ending in an empty name.
    xmpp_stanza_t* query = xmpp_stanza_get_child_by_name_and_ns(iq, "query", kDiscoInfoNs);
    xmpp_stanza_t* form = query ? xmpp_stanza_get_child_by_name_and_ns(query, "x", kDataFormsNs) : nullptr;
    xmpp_stanza_t* field = childWith(form, "field", "var", kRoomNameField);
    xmpp_stanza_t* value = field ? xmpp_stanza_get_child_by_name(field, "value") : nullptr;
    char* text = value ? xmpp_stanza_get_text(value) : nullptr;
    std::string name = text ? text : "";
    // The text is allocated by the library and freed through the stanza's context.
    if (text)
        xmpp_free(xmpp_stanza_get_context(iq), text);
    // A name longer than `longest` becomes empty rather than cut short.
    return name.size() <= longest ? name : "";
}

// The room service says there is no such room (item-not-found, code 404).
bool isGone(xmpp_stanza_t* iq)
{
    xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(iq, "error");
    // Either the RFC 6120 condition element or the older numeric code is enough.
    return error && (xmpp_stanza_get_child_by_name_and_ns(error, "item-not-found", kStanzasNs) || attribute(error, "code") == "404");
}

// The room refused the nickname as someone else's (XEP-0045: conflict, code 409).
bool isNicknameTaken(xmpp_stanza_t* presence)
{
    xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(presence, "error");
    return error && (xmpp_stanza_get_child_by_name_and_ns(error, "conflict", kStanzasNs) || attribute(error, "code") == "409");
}

}  // namespace

// roomOf() accepts only addresses on this exact service.
XmppRooms::XmppRooms(std::string domain) : service_("conference." + std::move(domain)) {}

bool XmppRooms::isIn(const std::string& roomId) const
{
    auto found = rooms_.find(roomId);
    // A room given up on after a reconnect counts as not in, though its entry stays.
    return found != rooms_.end() && found->second.joined && !found->second.givenUp;
}

std::string XmppRooms::nicknameIn(const std::string& roomId) const
{
    auto found = rooms_.find(roomId);
    return found == rooms_.end() ? "" : found->second.nickname;
}

// Empty when the room or the nickname is unknown, or when the room never gave that occupant's
// address.
std::string XmppRooms::realJidOf(const std::string& roomId, const std::string& nickname) const
{
    auto room = rooms_.find(roomId);
    if (room == rooms_.end())
        return "";
    auto occupant = room->second.occupants.find(nickname);
    return occupant == room->second.occupants.end() ? "" : occupant->second;
}

std::string XmppRooms::roomOf(const std::string& jid) const
{
    std::string bare = jid.substr(0, jid.find('/'));
    size_t at = bare.find('@');
    if (at == std::string::npos || at == 0 || bare.substr(at + 1) != service_)
        return "";
    return bare.substr(0, at);
}

xmpp_stanza_t* XmppRooms::presenceTo(xmpp_ctx_t* ctx, const std::string& roomId, bool available) const
{
    xmpp_stanza_t* presence = xmpp_presence_new(ctx);
    // Precondition: the room has an entry; at() throws otherwise.
    xmpp_stanza_set_to(presence, (jidOf(roomId) + "/" + rooms_.at(roomId).nickname).c_str());
    if (!available) {
        xmpp_stanza_set_type(presence, "unavailable");
        return presence;
    }
    xmpp_stanza_t* x = adopt(presence, element(ctx, "x", kMucNs));
    // maxstanzas 0 asks the room to send none of its past messages on joining.
    xmpp_stanza_set_attribute(adopt(x, element(ctx, "history")), "maxstanzas", "0");
    return presence;
}

xmpp_stanza_t* XmppRooms::join(xmpp_ctx_t* ctx, const std::string& roomId, ImTransport::Joined done)
{
    // Every refusal calls `done` within the call and sends nothing.
    if (!isRoomId(roomId)) {
        done(ImChatroom{roomId, ""}, ImError{ImError::ChatroomNotFound, "not a chat room id: " + roomId});
        return nullptr;
    }
    auto found = rooms_.find(roomId);
    if (found != rooms_.end()) {
        // Taken as joined, a join while the leave is under way would leave the caller believing it is in
        // a room the leave then takes it out of.
        if (found->second.leaveDone)
            done(ImChatroom{roomId, ""}, ImError{ImError::ChatroomNotFound, "still leaving chat room " + roomId});
        else if (found->second.joined)
            done(ImChatroom{roomId, found->second.name},
                 ImError{ImError::AlreadyInChatroom, "already in chat room " + roomId});
        else
            done(ImChatroom{roomId, ""}, ImError{ImError::AlreadyInChatroom, "already joining chat room " + roomId});
        return nullptr;
    }
    // Every entry counts toward the limit: rooms joined, joining, leaving or given up on.
    if (rooms_.size() >= kMostRooms) {
        done(ImChatroom{roomId, ""}, ImError{ImError::ChatroomNotFound, "in too many chat rooms to join " + roomId});
        return nullptr;
    }
    // The entry starts as not joined; our own available presence from the room sets joined and
    // calls `done`.
    Room& room = rooms_[roomId];
    room.nickname = nickname_;
    room.joinDone = std::move(done);
    room.deadline = Clock::now() + kAnswerTimeout;
    return presenceTo(ctx, roomId, true);
}

xmpp_stanza_t* XmppRooms::infoRequest(xmpp_ctx_t* ctx, const std::string& roomId) const
{
    // The id is not recorded: onInfo and onRejoinAnswer find the room by the answer's from
    // address.
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "get", XmppRequests::newId().c_str());
    xmpp_stanza_set_to(iq, jidOf(roomId).c_str());
    adopt(iq, element(ctx, "query", kDiscoInfoNs));
    return iq;
}

void XmppRooms::onInfo(xmpp_stanza_t* iq)
{
    auto found = rooms_.find(roomOf(attribute(iq, "from")));
    // An unknown room or an error answer leaves the name as it was.
    if (found == rooms_.end() || attribute(iq, "type") != "result")
        return;  // a room that does not exist yet has no name
    found->second.name = roomNameIn(iq, kLongestName);
}

xmpp_stanza_t* XmppRooms::leave(xmpp_ctx_t* ctx, const std::string& roomId, ImTransport::Done done)
{
    auto found = rooms_.find(roomId);
    // A join not yet confirmed, or a leave already under way, cannot be left.
    if (found == rooms_.end() || !found->second.joined || found->second.leaveDone) {
        done(ImError{ImError::ChatroomNotFound, "not in chat room " + roomId});
        return nullptr;
    }
    // Dropping the entry here also makes the later info answer find no room in onRejoinAnswer, so
    // the join presence is never sent.
    if (found->second.asking) {  // not back in it yet: out of it from here on
        rooms_.erase(found);
        done(std::nullopt);
        return nullptr;
    }
    // Ends on our own unavailable presence, in expire(), in rejoin() or in clear().
    found->second.leaveDone = std::move(done);
    found->second.deadline = Clock::now() + kAnswerTimeout;
    return presenceTo(ctx, roomId, false);
}

XmppRooms::Rejoin XmppRooms::rejoin(xmpp_ctx_t* ctx)
{
    // A room we were leaving is left: the old connection took us out of it.
    std::vector<ImTransport::Done> left;
    // Rooms being left are removed first, so the loop below neither asks nor joins them again.
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (it->second.leaveDone) {
            left.push_back(std::move(it->second.leaveDone));
            it = rooms_.erase(it);
        } else {
            ++it;
        }
    }
    Rejoin rejoin;
    for (auto& [roomId, room] : rooms_) {
        // The room resends its occupants on joining; onOccupantPresence reports none of them as
        // news while rejoining.
        room.occupants.clear();
        room.deadline = Clock::now() + kAnswerTimeout;
        // A join under way may make the room, as it meant to.
        if (!room.joined) {
            rejoin.presences.push_back(presenceTo(ctx, roomId, true));
            continue;
        }
        // One given up on during the last connection is asked again on this one.
        room.rejoining = true;
        room.asking = true;
        room.givenUp = false;
        // With step 10 s and longest 60 s the first deadline is rejoinStart + 10 s.
        room.rejoinStart = Clock::now();
        room.deadline = rejoinDeadline(room, room.rejoinStart);
        rejoin.questions.push_back(infoRequest(ctx, roomId));
    }
    // The leave callbacks run only after every room has its new state and stanza.
    for (auto& done : left)
        done(std::nullopt);
    return rejoin;
}

xmpp_stanza_t* XmppRooms::onRejoinAnswer(xmpp_ctx_t* ctx, xmpp_stanza_t* iq, ImTransportDelegate* delegate)
{
    std::string roomId = roomOf(attribute(iq, "from"));
    auto found = rooms_.find(roomId);
    if (found == rooms_.end() || !found->second.asking)
        return nullptr;
    Room& room = found->second;
    room.asking = false;
    // The room exists: its name is refreshed and the join presence goes out, while rejoining stays
    // set until our own presence comes.
    if (attribute(iq, "type") == "result") {
        room.name = roomNameIn(iq, kLongestName);
        room.deadline = rejoinDeadline(room, Clock::now());
        return presenceTo(ctx, roomId, true);
    }
    if (!isGone(iq)) {
        // Any refusal but "gone" is reported as not rejoined, unless already given up on.
        forgetRefusedRejoin(roomId, delegate);
        return nullptr;
    }
    // A vanished room is reported once, as destroyed, and not also as not rejoined.
    forgetRefusedRejoin(roomId, nullptr);
    if (delegate)
        delegate->transportRemovedFromChatroom(ImChatroom{roomId, ""}, ImChatroomRemovalReason::Destroyed);
    return nullptr;
}

bool XmppRooms::isRejoining(const std::string& roomId) const
{
    auto found = rooms_.find(roomId);
    return found != rooms_.end() && found->second.rejoining && !found->second.givenUp;
}

bool XmppRooms::isGivenUp(const std::string& roomId) const
{
    auto found = rooms_.find(roomId);
    return found != rooms_.end() && found->second.givenUp;
}

void XmppRooms::heard(Clock::time_point now)
{
    for (auto& [roomId, room] : rooms_) {
        // Example: with step 10 s and longest 60 s, hearing the server at rejoinStart + 55 s gives
        // min(start + 65 s, start + 60 s) = start + 60 s.
        if (room.rejoining && !room.givenUp && !room.leaveDone)
            room.deadline = rejoinDeadline(room, now);
    }
}

XmppRooms::Clock::time_point XmppRooms::rejoinDeadline(const Room& room, Clock::time_point now) const
{
    return std::min(now + rejoinWaits_.step, room.rejoinStart + rejoinWaits_.longest);
}

xmpp_stanza_t* XmppRooms::kick(xmpp_ctx_t* ctx, const std::string& roomId, const std::string& nickname,
                               ImTransport::Done done)
{
    xmpp_stanza_t* item = element(ctx, "item");
    xmpp_stanza_set_attribute(item, "nick", nickname.c_str());
    // Role "none" in the admin namespace asks the room to take that occupant out.
    xmpp_stanza_set_attribute(item, "role", "none");
    return moderation(ctx, roomId, kMucAdminNs, item, std::move(done));
}

xmpp_stanza_t* XmppRooms::destroy(xmpp_ctx_t* ctx, const std::string& roomId, const std::string& reason,
                                  ImTransport::Done done)
{
    xmpp_stanza_t* destroy = element(ctx, "destroy");
    if (!reason.empty()) {
        // The reason is optional; without it <destroy/> goes out empty.
        addText(ctx, adopt(destroy, element(ctx, "reason")), reason);
    }
    return moderation(ctx, roomId, kMucOwnerNs, destroy, std::move(done));
}

// An iq of type set to the room holding <query xmlns=ns> with `item` (taken).
xmpp_stanza_t* XmppRooms::moderation(xmpp_ctx_t* ctx, const std::string& roomId, const char* ns, xmpp_stanza_t* item,
                                     ImTransport::Done done)
{
    std::optional<ImError> refusal;
    if (!isRoomId(roomId))
        refusal = ImError{ImError::ChatroomNotFound, "not a chat room id: " + roomId};
    else if (moderations_.size() >= kMostModerations)
        refusal = ImError{ImError::SendRefused, "too many chat room requests under way"};
    if (refusal) {
        // On refusal the item was never adopted into an iq, so it is released here.
        xmpp_stanza_release(item);
        done(refusal);
        return nullptr;
    }
    std::string id = XmppRequests::newId();
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "set", id.c_str());
    xmpp_stanza_set_to(iq, jidOf(roomId).c_str());
    // adopt returns the child, so this nests iq > query(ns) > item.
    adopt(adopt(iq, element(ctx, "query", ns)), item);
    // Matched in onModerationAnswer by this id alone.
    moderations_[id] = {std::move(done), Clock::now() + kAnswerTimeout};
    return iq;
}

void XmppRooms::onModerationAnswer(xmpp_stanza_t* iq)
{
    auto found = moderations_.find(attribute(iq, "id"));
    // An unknown id, for instance one already expired, is ignored.
    if (found == moderations_.end())
        return;
    ImTransport::Done done = std::move(found->second.done);
    // Erased before the callback runs, so the callback sees the request finished.
    moderations_.erase(found);
    if (attribute(iq, "type") == "result") {
        done(std::nullopt);
        return;
    }
    // The condition's element names why: forbidden (not a moderator), item-not-found (nobody of that name), ...
    xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(iq, "error");
    const char* name = nullptr;
    // The condition is the first child of <error> other than <text>; a "forbidden" child gives
    // "the chat room service refused: forbidden".
    for (xmpp_stanza_t* child = error ? xmpp_stanza_get_children(error) : nullptr; child && !name; child = xmpp_stanza_get_next(child)) {
        const char* childName = xmpp_stanza_get_name(child);
        if (childName && std::string(childName) != "text")
            name = childName;
    }
    done(ImError{ImError::SendRefused, std::string("the chat room service refused: ") + (name ? name : "no reason given")});
}

xmpp_stanza_t* XmppRooms::onPresence(xmpp_ctx_t* ctx, xmpp_stanza_t* presence, ImTransportDelegate* delegate)
{
    std::string from = attribute(presence, "from");
    std::string roomId = roomOf(from);
    auto found = rooms_.find(roomId);
    // Presences from anywhere but a known room are not ours to handle.
    if (found == rooms_.end())
        return nullptr;
    Room& room = found->second;
    std::string type = attribute(presence, "type");
    if (type == "error") {
        // A taken nickname on a first join is retried once under another name before anything
        // fails.
        if (xmpp_stanza_t* again = joinRenamed(ctx, roomId, presence))
            return again;
        if (!room.joined)
            finishJoin(roomId, ImError{ImError::ChatroomNotFound, "the chat room service refused to let us into " + roomId});
        else if (room.rejoining)
            forgetRefusedRejoin(roomId, delegate);
        return nullptr;
    }
    bool unavailable = type == "unavailable";
    xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(presence, "x", kMucUserNs);
    std::string nickname = resourceOf(from);
    // Our own presence is recognised by status 110 or by our nickname, since the room may omit the
    // status.
    if (hasStatus(x, kSelf) || nickname == room.nickname) {
        onOwnPresence(presence, roomId, unavailable, delegate);
        return nullptr;
    }
    // A presence from the room's bare address, with no nickname, carries no occupant.
    if (!nickname.empty())
        onOccupantPresence(room, roomId, nickname, x, unavailable, delegate);
    return nullptr;
}

xmpp_stanza_t* XmppRooms::joinRenamed(xmpp_ctx_t* ctx, const std::string& roomId, xmpp_stanza_t* refusal)
{
    Room& room = rooms_.at(roomId);
    // Only before joined, only once per join, and only while a caller waits on the join.
    if (room.joined || room.renamed || !room.joinDone || !isNicknameTaken(refusal))
        return nullptr;
    // Random, so that whoever took the name cannot take the next one before us.
    room.renamed = true;
    // The suffix is four hex characters of a new unguessable id.
    room.nickname = nickname_ + "_" + XmppRequests::newId().substr(0, 4);
    room.deadline = Clock::now() + kAnswerTimeout;
    return presenceTo(ctx, roomId, true);
}

void XmppRooms::onOccupantPresence(Room& room, const std::string& roomId, const std::string& nickname,
                                   xmpp_stanza_t* x, bool unavailable, ImTransportDelegate* delegate)
{
    // Those already there when we come in are not news; who comes and goes after is.
    bool known = room.occupants.contains(nickname);
    // News only once in the room, not while rejoining, and only with a delegate to tell.
    bool news = room.joined && !room.rejoining && delegate;
    if (unavailable) {
        room.occupants.erase(nickname);
        if (known && news)
            delegate->transportChatroomOccupant(ImChatroom{roomId, ""}, nickname, false);
        return;
    }
    // A newcomer beyond kMostOccupants is neither stored nor reported; occupants already known
    // still update.
    if (!known && room.occupants.size() >= kMostOccupants)
        return;
    // Only the room speaks for an occupant's address: the occupant's own <x/> does not reach us.
    std::string realJid = attribute(x ? xmpp_stanza_get_child_by_name(x, "item") : nullptr, "jid");
    // Kept as a bare address, and empty when the room's item carries no jid.
    room.occupants[nickname] = realJid.substr(0, realJid.find('/'));
    if (!known && news)
        delegate->transportChatroomOccupant(ImChatroom{roomId, ""}, nickname, true);
}

void XmppRooms::onOwnPresence(xmpp_stanza_t* presence, const std::string& roomId, bool unavailable,
                              ImTransportDelegate* delegate)
{
    Room& room = rooms_[roomId];
    if (!unavailable) {
        // Any available self-presence ends a rejoin; only a first join calls back.
        room.rejoining = false;
        room.givenUp = false;
        if (!room.joined) {
            room.joined = true;
            finishJoin(roomId, std::nullopt);
        }
        return;
    }
    // The leave callback is taken out before the entry can be erased below.
    ImTransport::Done leaveDone = std::move(room.leaveDone);
    bool wasJoined = room.joined;
    xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(presence, "x", kMucUserNs);
    bool destroyed = x && xmpp_stanza_get_child_by_name(x, "destroy");
    bool removed = hasStatus(x, kKicked) || hasStatus(x, kBanned) || hasStatus(x, kRemovedByAffiliation) ||
                   hasStatus(x, kRemovedMembersOnly);
    // Leaving before the join was confirmed fails the join.
    if (!wasJoined) {
        finishJoin(roomId, ImError{ImError::ChatroomNotFound, "could not stay in chat room " + roomId});
        return;
    }
    // The room could not reach us (our connection on its way down, a server shutting down): kept,
    // so that the next connection asks the room again, as for a room that forgot us unsaid.
    if (hasStatus(x, kLostConnection) && !leaveDone && !destroyed && !removed)
        return;
    rooms_.erase(roomId);
    // A leave we asked for completes with success whatever the room's reason.
    if (leaveDone) {
        leaveDone(std::nullopt);
        return;
    }
    // An unavailable presence with no leave, destroy or removal drops the room without telling
    // anyone.
    if ((destroyed || removed) && delegate)
        delegate->transportRemovedFromChatroom(ImChatroom{roomId, ""}, destroyed ? ImChatroomRemovalReason::Destroyed
                                                                                 : ImChatroomRemovalReason::Kicked);
}

// The room would not take us back after a new connection: we are not in it, so a later join asks
// again rather than answering "already in", and a leave under way is done. Whoever still counts on
// the room hears it (`delegate`), unless it heard already that the room was given up on.
void XmppRooms::forgetRefusedRejoin(const std::string& roomId, ImTransportDelegate* delegate)
{
    auto found = rooms_.find(roomId);
    if (found == rooms_.end())
        return;
    ImTransport::Done leaveDone = std::move(found->second.leaveDone);
    // givenUp means expire() already sent transportChatroomNotRejoined, so it is not sent twice.
    bool told = found->second.givenUp;
    rooms_.erase(found);
    if (leaveDone)
        leaveDone(std::nullopt);
    else if (delegate && !told)
        delegate->transportChatroomNotRejoined(ImChatroom{roomId, ""});
}

bool XmppRooms::waitsForAnswer(const Room& room)
{
    // Only these rooms have a deadline that counts; a room joined and settled has none.
    return room.joinDone || room.leaveDone || (room.rejoining && !room.givenUp);
}

void XmppRooms::finishJoin(const std::string& roomId, std::optional<ImError> error)
{
    auto found = rooms_.find(roomId);
    if (found == rooms_.end())
        return;
    ImTransport::Joined done = std::move(found->second.joinDone);
    // Cleared explicitly, so a later finishJoin finds no callback to call.
    found->second.joinDone = nullptr;
    ImChatroom room{roomId, found->second.name};
    // A failed join removes the room before the callback, so a join from within it starts afresh.
    if (error)
        rooms_.erase(found);
    if (done)
        done(room, error);
}

XmppRooms::Clock::time_point XmppRooms::nextExpiry() const
{
    // time_point::max() when nothing waits.
    auto next = Clock::time_point::max();
    for (const auto& [roomId, room] : rooms_) {
        if (waitsForAnswer(room))
            next = std::min(next, room.deadline);
    }
    for (const auto& [id, moderation] : moderations_)
        next = std::min(next, moderation.deadline);
    return next;
}

void XmppRooms::expire(Clock::time_point now, ImTransportDelegate* delegate)
{
    std::vector<std::string> late;
    // Late rooms are collected first, since finishing them erases entries from rooms_.
    for (auto& [roomId, room] : rooms_) {
        if (now >= room.deadline && waitsForAnswer(room))
            late.push_back(roomId);
    }
    std::vector<ImTransport::Done> lateModerations;
    for (auto it = moderations_.begin(); it != moderations_.end();) {
        if (now < it->second.deadline) {
            ++it;
            continue;
        }
        // Callbacks run after the loop, once every late request is out of the map.
        lateModerations.push_back(std::move(it->second.done));
        it = moderations_.erase(it);
    }
    for (auto& done : lateModerations)
        done(ImError{ImError::ServerUnreachable, "the chat room service did not answer in time"});
    for (const std::string& roomId : late) {
        Room& room = rooms_[roomId];
        // A join or rename still waiting fails as unreachable.
        if (room.joinDone) {
            finishJoin(roomId, ImError{ImError::ServerUnreachable, "the chat room service did not answer in time"});
            continue;
        }
        if (room.rejoining && !room.leaveDone) {
            // Kept: the answer may be on its way still, and takes us back in when it comes.
            room.givenUp = true;
            if (delegate)
                delegate->transportChatroomNotRejoined(ImChatroom{roomId, ""});
            continue;
        }
        // Out of the room from our side in any case: the server forgets us with the connection at the latest.
        ImTransport::Done done = std::move(room.leaveDone);
        // A leave, or a rejoin with a leave, completes with success.
        rooms_.erase(roomId);
        done(std::nullopt);
    }
}

void XmppRooms::clear(const ImError& error)
{
    std::map<std::string, Room> rooms;
    // Both maps are swapped out first, so every callback runs against an empty object and may
    // start new requests.
    rooms.swap(rooms_);
    std::map<std::string, Moderation> moderations;
    moderations.swap(moderations_);
    for (auto& [id, moderation] : moderations)
        moderation.done(error);
    // Each waiting join and leave gets the same error; rooms without a callback go silently.
    for (auto& [roomId, room] : rooms) {
        if (room.joinDone)
            room.joinDone(ImChatroom{roomId, ""}, error);
        if (room.leaveDone)
            room.leaveDone(error);
    }
}
