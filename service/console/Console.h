#pragma once

// Console: the commands of the `corvel` program. Each command line acts on the running app as a
// person would (taps, typing, scrolling, tabs, going back, alerts, sending the app to the background)
// or as the outside world would (a push, a WeChat return URL, a chat message from the concierge).
// Then the main loop runs until the app has settled (see ConsoleScreen::settle) and the console
// answers with what the screen shows, or with an error that says what was wrong; an error changes
// nothing, and the next command is taken as usual.
//
// Lines are "name arguments": the arguments are the rest of the line, trimmed, so texts need no
// quotes. Blank lines and lines that begin with '#' are comments and answer nothing.
//
// The concierge's commands (message, message-voice, message-image, message-video, message-location,
// chat read, chat refuse) drive the concierge end it is given, and print the screen once what the
// concierge sent has reached the app. Without a concierge end (the messaging server is elsewhere or
// did not start) they say why they cannot run.
//
// The room commands (room, room-enter, room-leave, room-message, room-kick, room-destroy, room-people)
// open the chat screen on a chat room, which no screen of the app does, and act as the concierge in
// the room (ConsoleRooms).
//
// Other commands reach what no screen of the app opens, each saying so in `help`: a launch from a
// tapped push (relaunch), the phone's date moving on (days), the service's update offer and home
// content (service-update, service-content, on the local service given), a voice recording through
// the chat's recording handlers (record) and the map that sends a place (map-send, locate).
//
// Holds no app state of its own (the app lives in the platform's singletons), only the concierge end
// that answers the chat; main thread only.

#include "service/ConciergeEnd.h"
#include "service/console/ConsoleRooms.h"

#include "platform/foundation/Value.h"
#include "platform/web/WebDocument.h"

#include <chrono>
#include <memory>
#include <optional>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class LocalService;
class UITableViewCell;
class UIView;
class WebContentView;

class Console {
public:
    struct Answer {
        bool ok = true;
        std::string text;  // what to print: the screen, the help, or the error
    };

    // `concierge` null: the concierge's commands answer `unavailable` as their error. `service`: the
    // local service the app talks to, which hears what the outside world tells the travel service
    // (WeChat's notice of a payment) and whose offers the service's commands change; null when the
    // app talks to other hosts.
    explicit Console(std::shared_ptr<ConciergeEnd> concierge = defaultConcierge(), std::string unavailable = {},
                     LocalService* service = nullptr);
    // The concierge over the in-process scripted server.
    static std::shared_ptr<ConciergeEnd> defaultConcierge();
    // Longest wait for what the concierge sent to reach the app: the messaging server is a process of
    // its own, slow on a loaded machine.
    static constexpr std::chrono::seconds kDeliveryLimit{30};
    // Longest wait for the home page to open the chat once its road has begun (a skill group lookup
    // and a messaging log-in).
    static constexpr std::chrono::seconds kChatOpenTimeout{30};
    // How long a command waits for the messaging log-in before it tells it is under way.
    static constexpr std::chrono::seconds kLoginMoment{8};
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The answer's text shows control characters visibly (ConsoleScreen::visibleText).
    Answer execute(std::string_view line);
    // True once `quit` has run.
    bool quitRequested() const { return quitRequested_; }

    // The command list as `help` prints it, each command's summary wrapped within 100 columns.
    std::string helpText() const;

private:
    using Handler = std::function<Answer(const std::string& arguments)>;
    struct Command {
        std::string name;
        std::string arguments;  // as help shows them; empty for none
        std::string summary;
        Handler run;
        bool takesArguments = false;
    };

    void addUserCommands();
    void addOutsideCommands();
    void addServiceCommands();
    void addRoomCommands();
    void addProgramCommands();
    void add(std::string name, std::string arguments, std::string summary, Handler run);
    const Command* find(const std::string& name) const;
    static std::string helpEntry(const Command& command);
    Answer run(std::string_view line);

    // The screen once the app has settled, below `note` (a line on what the command did) when given.
    static Answer screenAfterwards(const std::string& note = {});
    static Answer error(std::string text);

    // Commands with more than a line of work
    static Answer tapText(const std::string& text);
    // Taps `view`, named `what` to the person; when something covers it, that takes the touch, as on
    // the phone, and the answer says so above the screen.
    static Answer tapCovered(UIView& view, const std::string& what);
    // A finger's gesture on the screen, as the answer names it; a drag (held 0 s) moves nothing under
    // a cover.
    struct Gesture {
        const char* name;
        double seconds;
    };
    static constexpr Gesture kTouch{"touch", 0.1};
    static constexpr Gesture kPress{"press", 1.0};
    static constexpr Gesture kDrag{"drag", 0};
    // When the share sheet, an alert or an overlay lies over `view`, the finger meant for it lands on
    // that: the gesture goes there, and the answer says so above the screen. None when nothing of the
    // kind covers `view`.
    static std::optional<Answer> takenByCover(UIView& view, const std::string& what, Gesture gesture);
    // Whether the page shows an element of one of these kinds with this id or text.
    static bool pageOffers(WebContentView& page, const std::string& idOrLabel, std::initializer_list<WebVisibleItem::Kind> kinds);
    static Answer tapLink(const std::string& text);
    static Answer typeIntoPage(const std::string& arguments);
    static UITableViewCell* findRow(const std::string& arguments, std::string& problem);
    static Answer tapRow(const std::string& arguments);
    static Answer pressRow(const std::string& arguments);
    // Taps or holds (the picture's save offer) the bubble of a chat message.
    static Answer touchBubble(const std::string& arguments, bool pressPicture);
    static Answer selectTab(const std::string& arguments);
    // Taps the retry mark of the newest failed message shown (showing `text`, when given).
    static Answer retryMessage(const std::string& text);
    // The keyboard's Send key; when it cannot be pressed, why not.
    static Answer pressSend();
    static Answer tapBarButton(const std::string& arguments);
    static Answer pullToRefresh();
    static Answer scrollToEnd();
    static Answer swipe(const std::string& direction);
    // The push `json` as the app gets it; none, with the problem, when it is no JSON object.
    static std::optional<Value> pushPayload(const std::string& json, std::string& problem);
    static Answer deliverPush(const std::string& json, bool tapped);
    // Ends the app and starts it again, from the push `json` when it is not empty.
    static Answer relaunch(const std::string& json);
    static Answer tapLocalNotification();
    Answer returnFromWeChat(const std::string& url);
    Answer offerUpdate(const std::string& arguments);
    static Answer returnFromAlipay(const std::string& url);
    // Another app opens `url` of this app, as `sourceApplication`.
    static Answer deliverReturnUrl(const std::string& url, const std::string& sourceApplication);
    using ConciergeSend = std::function<std::string(ConciergeEnd& concierge, const std::string& traveller)>;
    // The concierge (having read what the traveller sent, with `readFirst`) sends, then the screen.
    Answer fromConcierge(const ConciergeSend& send, bool readFirst);
    Answer readChat();
    Answer chat(const std::string& arguments);
    Answer openChat();
    Answer openRoom(const std::string& room);
    using RoomAction = std::function<ConsoleRooms::Outcome(ConsoleRooms& rooms, const std::string& traveller)>;
    // A concierge's room command: what went wrong, or its note above the screen.
    Answer inRoom(const RoomAction& action);
    // Logs the messaging service in with the account the login page handed over; what went wrong, or
    // empty. A log-in still under way after a moment is told as such, with `underWay` set.
    std::string logInHandedOver(std::string& account, std::string& password, bool& underWay) const;
    // Why the messaging server cannot be reached now (it does not answer within a moment); empty when
    // it answers or when there is no concierge end to ask through.
    std::string serverUnreachable() const;
    static std::string logIn(const std::string& account, const std::string& password);

    std::vector<Command> commands_;
    std::shared_ptr<ConciergeEnd> concierge_;  // the concierge end of the chat
    std::string unavailable_;                  // why there is none
    std::shared_ptr<ConsoleRooms> rooms_;
    LocalService* service_;  // not owned; may be null
    int contentChanges_ = 0;  // the content hashes service-content made
    bool quitRequested_ = false;
};
