#include "chat/screen/ChatRoomHandler.h"

#include "chat/screen/ChatViewController.h"
#include "chat/voice/ChatDeviceManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/im/ImClient.h"
#include "platform/media/UIImagePickerController.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>
#include <initializer_list>

namespace {

ImChatService& chatService()
{
    return ImClient::shared().chatService();
}

std::string localized(const char* key)
{
    return Bundle::mainBundle().localizedStringForKey(key, "");
}

// The string table's format with its "%@" conversions filled in order and "%%" read as a percent
// sign. Filled here, never handed to printf: names from the server are only ever text.
std::string filled(const std::string& format, std::initializer_list<std::string> arguments)
{
    std::string text;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            if (next != arguments.end())
                text += *next++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

std::weak_ptr<ChatViewController> weakScreen(ChatViewController& screen)
{
    return std::static_pointer_cast<ChatViewController>(screen.shared_from_this());
}

// Room hints sit above the input bar, one at a time: the newest replaces the one showing.
void showRoomHint(ChatViewController& screen, const std::string& hint)
{
    screen.showReplacingHintYOffset(hint, 50 - screen.chatToolBar()->frame().size.height);
}

// Pops back to the screen, then the screen itself. Popping only the top would close whatever was
// pushed over the chat instead and leave the chat open.
void close(ChatViewController& screen, bool animated)
{
    UINavigationController* navigation = screen.navigationController();
    if (!navigation)
        return;
    navigation->popToViewController(&screen, false);
    navigation->popViewControllerAnimated(animated);
}

std::string roomsKey()
{
    std::string account = chatService().currentLogin()["username"].asString();
    return account.empty() ? std::string() : ChatRoomHandler::onceJoinedChatroomsKey + account;
}

}  // namespace

void ChatRoomHandler::observe(ChatViewController& screen, const std::shared_ptr<const void>& observer)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto on = [&](const char* name, void (*handle)(ChatViewController&, const Notification&)) {
        center.addObserver(observer, name, [weak = weakScreen(screen), handle](const Notification& notification) {
            if (auto strong = weak.lock())
                handle(*strong, notification);
        });
    };
    on(exitGroupNotification, [](ChatViewController& screen, const Notification&) { exitGroup(screen); });
    on(insertCallMessageNotification, insertCallMessage);
    on(enterBackgroundNotification,
       [](ChatViewController& screen, const Notification&) { applicationDidEnterBackground(screen); });
    on(callOutNotification, handleCallNotification);
    on(callCloseNotification, handleCallNotification);
}

// Chat rooms

void ChatRoomHandler::joinChatroom(ChatViewController& screen, const std::string& chatroomId)
{
    screen.showHudInView(screen.view().get(), localized("chatroom.joining"));
    chatService().joinChatroomAsync(
        chatroomId, [weak = weakScreen(screen), chatroomId](const ImChatroom& chatroom, const ImError* error) {
            bool joined = !error || error->code == ImError::AlreadyInChatroom;
            auto strong = weak.lock();
            if (!strong) {
                // Nobody shows the room any more: no membership is kept for it.
                if (joined)
                    leaveChatroom(chatroomId);
                return;
            }
            strong->hideHud();
            if (!joined) {
                strong->showHint(filled(localized("chatroom.joinFailed"), {chatroomId}));
                return;
            }
            ImChatroom saved = chatroom;
            if (saved.id.empty())
                saved.id = chatroomId;
            saveChatroom(saved);
        });
}

Value ChatRoomHandler::onceJoinedChatrooms()
{
    std::string key = roomsKey();
    if (key.empty())
        return Value(Value::Dictionary{});
    Value rooms = UserDefaults::standard().objectForKey(key);
    return rooms.isDictionary() ? rooms : Value(Value::Dictionary{});
}

void ChatRoomHandler::saveChatroom(const ImChatroom& chatroom)
{
    // A record under no account would be read by nobody.
    std::string key = roomsKey();
    if (key.empty())
        return;
    Value rooms = onceJoinedChatrooms();
    if (rooms.contains(chatroom.id))
        return;
    rooms.set(chatroom.id, chatroom.subject);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(rooms, key);
    defaults.synchronize();
}

void ChatRoomHandler::leaveChatroom(const std::string& chatroomId)
{
    chatService().leaveChatroomAsync(chatroomId, [chatroomId](const ImError*) {
        chatService().deleteConversation(chatroomId, true, true);
    });
}

void ChatRoomHandler::chatroomOccupant(ChatViewController& screen, const ImChatroom& chatroom,
                                       const std::string& username, bool joined)
{
    std::string format = localized(joined ? "chatroom.join" : "chatroom.leave");
    showRoomHint(screen, filled(format, {username, chatroom.id}));
}

void ChatRoomHandler::kickedFromChatroom(ChatViewController& screen, const ImChatroom& chatroom)
{
    if (screen.conversationType() != ImChat::Room || chatroom.id != screen.chatter())
        return;
    screen.setIsKicked(true);
    showRoomHint(screen, filled(localized("chatroom.remove"), {chatroom.id}));
    close(screen, true);
}

void ChatRoomHandler::chatroomNotRejoined(ChatViewController& screen, const ImChatroom& chatroom)
{
    if (screen.conversationType() != ImChat::Room || chatroom.id != screen.chatter())
        return;
    showRoomHint(screen, filled(localized("chatroom.joinFailed"), {chatroom.id}));
}

// Groups

void ChatRoomHandler::showRoomContact(ChatViewController& screen)
{
    screen.view()->endEditing(true);
}

void ChatRoomHandler::groupLeft(ChatViewController& screen, const ImGroup& group)
{
    if (screen.isChatGroup() && group.id == screen.chatter())
        close(screen, false);
}

void ChatRoomHandler::groupUpdated(ChatViewController& screen, const ImGroup& group, const ImError* error)
{
    if (!error && screen.isChatGroup() && group.id == screen.chatter())
        screen.setTitle(group.subject);
}

void ChatRoomHandler::exitGroup(ChatViewController& screen)
{
    if (screen.isChatGroup())
        close(screen, true);
}

// Calls

void ChatRoomHandler::handleCallNotification(ChatViewController& screen, const Notification& notification)
{
    // A call screen covers the chat while a call is placed; its closing uncovers it.
    screen.setIsInvisible(notification.objectValue.isDictionary());
}

void ChatRoomHandler::insertCallMessage(ChatViewController& screen, const Notification& notification)
{
    auto message = notification.objectValue.asObjectOf<ImMessage>();
    if (!message)
        return;
    // Stored first: storing fills the id, conversation and time, which must be set before the
    // message is shared with the screen's queue.
    chatService().storeMessage(message, true);
    // A record of a call with someone else belongs to that chat, not this one.
    if (message->conversationId() == screen.chatter())
        screen.addMessage(message);
}

void ChatRoomHandler::callStatus(ChatViewController& screen, int reason)
{
    if (reason == 0 && ChatDeviceManager::sharedInstance().isPlaying())
        screen.stopAudioPlayingWithChangeCategory(false);
}

// Background, interruption and the end of the session

void ChatRoomHandler::applicationDidEnterBackground(ChatViewController& screen)
{
    screen.chatToolBar()->cancelTouchRecord();
    screen.conversation()->markAllRead(true);
}

void ChatRoomHandler::didInterruptionRecordAudio(ChatViewController& screen)
{
    applicationDidEnterBackground(screen);
    screen.stopAudioPlayingWithChangeCategory(true);
}

void ChatRoomHandler::sessionEnded(ChatViewController& screen)
{
    const std::shared_ptr<UIImagePickerController>& picker = screen.imagePicker();
    // The chat's camera asks for pictures first and movies second: any picker that takes movies may
    // be filming one.
    const std::vector<std::string>& types = picker->mediaTypes();
    if (std::find(types.begin(), types.end(), kUTTypeMovie) != types.end())
        picker->stopVideoCapture();
}
