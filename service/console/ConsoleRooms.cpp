/*
 * Carries out the console's chat-room commands for the concierge and checks that the app heard
 * each one. Each concierge command calls listen so this object is registered with the app's chat
 * service, and notes lastNumber_. It then asks the concierge end to act, and a non-empty problem
 * string ends the command. Next, afterAction spins the main loop, but only while the app's top
 * chat screen is that room, until record has logged a matching event numbered after the noted one.
 * The listener callbacks feed record, which numbers events and keeps at most kKeptEvents of them.
 */
#include "service/console/ConsoleRooms.h"

#include "chat/screen/ChatViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImMessage.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>

namespace {

// "ROOM REST": the room id and the trimmed rest.
std::pair<std::string, std::string> roomAndRest(const std::string& arguments)
{
    // Splits at the first blank and skips the blanks after it: "r1  hi there" gives {"r1", "hi
    // there"}, and "r1" alone gives {"r1", ""}.
    size_t space = arguments.find_first_of(" \t");
    if (space == std::string::npos)
        return {arguments, ""};
    size_t rest = arguments.find_first_not_of(" \t", space);
    return {arguments.substr(0, space), rest == std::string::npos ? "" : arguments.substr(rest)};
}

}  // namespace

ConsoleRooms::ConsoleRooms(std::shared_ptr<ConciergeEnd> concierge, std::chrono::milliseconds limit)
    : concierge_(std::move(concierge))
    , limit_(limit)
{
}

void ConsoleRooms::listen()
{
    // Asked each time: a reset of the chat service forgets its listeners.
    ImChatService& service = ImClient::shared().chatService();
    if (!service.hasListener(this))
        service.addListener(weak_from_this());
}

void ConsoleRooms::record(Heard what, const std::string& room, const std::string& detail)
{
    // Numbers start at 1 and only grow, so waits compare by number, not position, and dropping the
    // oldest event does not shift what they match.
    heard_.push_back({++lastNumber_, what, room, detail});
    if (heard_.size() > kKeptEvents)
        heard_.pop_front();
}

void ConsoleRooms::onMessageReceived(const std::shared_ptr<ImMessage>& message)
{
    // Only room messages are kept, with the message id as detail so say can wait for its own
    // message.
    if (message->chatType() == ImChat::Room)
        record(Heard::Message, message->conversationId(), message->id());
}

void ConsoleRooms::onChatroomJoin(const ImChatroom& room, const std::string& username)
{
    record(Heard::Joined, room.id, username);
}

void ConsoleRooms::onChatroomLeave(const ImChatroom& room, const std::string& username)
{
    record(Heard::Left, room.id, username);
}

void ConsoleRooms::onKickedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason)
{
    // Kick and destroy both wait for Removed with an empty detail, so any removal from that room
    // counts for either.
    record(Heard::Removed, room.id, "");
}

bool ConsoleRooms::waitForApp(Heard what, const std::string& room, const std::string& detail, uint64_t after)
{
    return RunLoop::main().spinUntil([&] {
        return std::any_of(heard_.begin(), heard_.end(), [&](const Event& event) {
            // An empty detail matches any occupant or message id.
            return event.number > after && event.what == what && event.room == room &&
                   (detail.empty() || event.detail == detail);
        });
    }, limit_);
}

bool ConsoleRooms::appShows(const std::string& room)
{
    UINavigationController* navigation = SimulatedUser().visibleNavigationController();
    // When the top screen is not a chat screen, the cast gives null and the app counts as not
    // showing the room.
    auto* chat = navigation ? dynamic_cast<ChatViewController*>(navigation->topViewController().get()) : nullptr;
    return chat && chat->conversationType() == ImChat::Room && chat->chatter() == room;
}

ConsoleRooms::Outcome ConsoleRooms::afterAction(const std::string& done, Heard what, const std::string& room,
                                                const std::string& detail, uint64_t after)
{
    // The app cannot hear of a room it does not show, so no wait is made; the command still
    // succeeds, with a note.
    if (!appShows(room))
        return {"", done + " (the app shows no chat room " + room + ")"};
    if (!waitForApp(what, room, detail, after))
        return {"", done + "; the app has not heard of it yet"};
    return {"", done};
}

ConsoleRooms::Outcome ConsoleRooms::waitForJoin(ChatViewController& chat)
{
    listen();
    // The overlay the chat keeps from its join, also once the join settled and took it down: what
    // it showed does not hang on whether the room answered before this looks.
    const auto& overlay = chat.HUD();
    // The title is read before waiting, since a settled join may already have taken the overlay
    // down.
    std::string shown = overlay ? overlay->titleText() : "";
    // A chat that has no overlay counts as answered at once.
    bool answered = RunLoop::main().spinUntil([&] { return !overlay || !overlay->isShowing(); }, limit_);
    std::string note = shown.empty() ? "" : "while joining, the screen showed \"" + shown + "\"";
    if (!answered)
        note += "; the room service has not answered yet";
    return {"", note};
}

ConsoleRooms::Outcome ConsoleRooms::enter(const std::string& room)
{
    listen();
    // Noted before acting, so events delivered while the concierge call runs still count for this
    // command.
    uint64_t before = lastNumber_;
    if (std::string problem = concierge_->enterRoom(room); !problem.empty())
        return {problem, ""};
    return afterAction("the concierge is in chat room " + room, Heard::Joined, room, "", before);
}

ConsoleRooms::Outcome ConsoleRooms::leave(const std::string& room)
{
    listen();
    uint64_t before = lastNumber_;
    if (std::string problem = concierge_->leaveRoom(room); !problem.empty())
        return {problem, ""};
    return afterAction("the concierge left chat room " + room, Heard::Left, room, "", before);
}

ConsoleRooms::Outcome ConsoleRooms::say(const std::string& arguments)
{
    auto [room, text] = roomAndRest(arguments);
    if (text.empty())
        return {"`room-message` needs ROOM TEXT", ""};
    listen();
    uint64_t before = lastNumber_;
    std::string id;
    // Filled by sayInRoom with the sent message's id, which becomes the detail waited for.
    if (std::string problem = concierge_->sayInRoom(room, text, id); !problem.empty())
        return {problem, ""};
    return afterAction("the concierge said it in chat room " + room, Heard::Message, room, id, before);
}

ConsoleRooms::Outcome ConsoleRooms::kick(const std::string& room, const std::string& traveller)
{
    listen();
    uint64_t before = lastNumber_;
    if (std::string problem = concierge_->kickFromRoom(room, traveller); !problem.empty())
        return {problem, ""};
    return afterAction("the concierge took " + traveller + " out of chat room " + room, Heard::Removed, room, "", before);
}

ConsoleRooms::Outcome ConsoleRooms::destroy(const std::string& arguments)
{
    // The reason may be empty when only a room is given.
    auto [room, reason] = roomAndRest(arguments);
    listen();
    uint64_t before = lastNumber_;
    if (std::string problem = concierge_->destroyRoom(room, reason); !problem.empty())
        return {problem, ""};
    return afterAction("the concierge ended chat room " + room, Heard::Removed, room, "", before);
}

ConsoleRooms::Outcome ConsoleRooms::people(const std::string& room, const std::string& traveller)
{
    // An empty optional means the concierge is not in the room.
    if (!concierge_->roomOccupants(room))
        return {"the concierge is not in chat room " + room + ": room-enter first", ""};
    bool shown = appShows(room);
    // The wait's result is ignored: the occupants are printed whether or not they came to agree
    // within limit_.
    RunLoop::main().spinUntil([&] {
        auto occupants = concierge_->roomOccupants(room);
        return !occupants || occupants->contains(traveller) == shown;
    }, limit_);
    // If the concierge left meanwhile, the empty set prints as "nobody else".
    std::set<std::string> occupants = concierge_->roomOccupants(room).value_or(std::set<std::string>{});
    std::string names;
    // Names come out in std::set order, sorted ascending and without duplicates.
    for (const std::string& name : occupants)
        names += (names.empty() ? "" : ", ") + name;
    return {"", "in chat room " + room + " the concierge sees " + (names.empty() ? "nobody else" : names)};
}
