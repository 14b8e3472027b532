#pragma once

// The chat screen's roads for chat rooms, groups and calls, and its answer to the end of the log-in
// session. No entry road opens the screen on a room or a group, yet it serves both:
// - a room: joined at set-up behind a "joining" overlay, remembered per account in the user-defaults
//   store (room id to room name, under "OnceJoinedChatrooms_<account>"); a room that does not take
//   the account back after a reconnection is told as a failed join; occupants coming and going
//   show a hint, one at a time (the newest replaces the one showing); a screen the service takes out
//   of its room closes and does not leave the room again at release, any other room screen leaves its
//   room (and drops the room's conversation) at release;
// - a group: the screen closes when this account leaves the group or another screen posts
//   "ExitGroup", and takes the group's new name;
// - calls: "callOutWithChatter" and "callControllerClose" cover and uncover the screen, a call's
//   record posted with "insertCallMessage" is kept and shown, a call starting stops a voice message;
// - the application entering the background ("applicationDidEnterBackground") or an interrupted
//   recording ends a touch recording and marks the chat read;
// - logged in elsewhere or the account removed: a movie the camera films for the chat stops; the
//   chat stays open.
//
// Class operations only; main thread. Completions hold the screen weakly.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/im/ImChatroom.h"
#include "platform/im/ImError.h"
#include "platform/im/ImGroup.h"

#include <memory>
#include <string>

class ChatViewController;

class ChatRoomHandler {
public:
    static constexpr const char* onceJoinedChatroomsKey = "OnceJoinedChatrooms_";  // + the account
    static constexpr const char* exitGroupNotification = "ExitGroup";
    static constexpr const char* insertCallMessageNotification = "insertCallMessage";
    static constexpr const char* enterBackgroundNotification = "applicationDidEnterBackground";
    static constexpr const char* callOutNotification = "callOutWithChatter";
    static constexpr const char* callCloseNotification = "callControllerClose";

    // Observes the group, call and background notifications for `screen` while `observer` lives.
    static void observe(ChatViewController& screen, const std::shared_ptr<const void>& observer);

    // Chat rooms
    static void joinChatroom(ChatViewController& screen, const std::string& chatroomId);
    // Remembers the room for the logged-in account; a room already remembered keeps its first name.
    static void saveChatroom(const ImChatroom& chatroom);
    // The remembered rooms of the logged-in account (id to name); empty when there are none.
    static Value onceJoinedChatrooms();
    // Leaves the room; then its conversation goes, messages and all.
    static void leaveChatroom(const std::string& chatroomId);
    static void chatroomOccupant(ChatViewController& screen, const ImChatroom& chatroom, const std::string& username,
                                 bool joined);
    static void kickedFromChatroom(ChatViewController& screen, const ImChatroom& chatroom);
    // The room did not take the account back after a reconnection: the screen on it says so, and
    // stays (a late answer still takes the account back in).
    static void chatroomNotRejoined(ChatViewController& screen, const ImChatroom& chatroom);

    // Groups
    static void showRoomContact(ChatViewController& screen);
    static void groupLeft(ChatViewController& screen, const ImGroup& group);
    static void groupUpdated(ChatViewController& screen, const ImGroup& group, const ImError* error);
    static void exitGroup(ChatViewController& screen);

    // Calls
    static void handleCallNotification(ChatViewController& screen, const Notification& notification);
    static void insertCallMessage(ChatViewController& screen, const Notification& notification);
    static void callStatus(ChatViewController& screen, int reason);

    // Background, interruption and the end of the session
    static void applicationDidEnterBackground(ChatViewController& screen);
    static void didInterruptionRecordAudio(ChatViewController& screen);
    static void sessionEnded(ChatViewController& screen);

    ChatRoomHandler() = delete;
};
