/*
 * Tests how the chat screen handles groups, chat rooms, calls, the background and session ends,
 * using a scripted transport that can hold, fail or refuse room joins and push group and room
 * events. openOn builds a fresh navigation with the chat pushed for any conversation type. release
 * pops and drops the chat, waits until its weak pointer expires and then drains the transport and
 * the run loop, so work the release started, such as leaving a room, is done before the checks.
 * Hints over the window are progress overlays: hints() reads their titles and vertical offsets,
 * and clearHints removes them between cases. Rooms the screen remembers are read back from
 * UserDefaults under a key for the logged-in account.
 */
#include "chat/screen/ChatScreenFixture.h"
#include "support/ValuePrinter.h"

#include "chat/input/ChatBarMoreView.h"
#include "chat/media/ChatPhotoPicker.h"
#include "chat/cells/ChatViewCell.h"
#include "chat/screen/ChatRoomHandler.h"
#include "chat/screen/ChatSendHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/im/ImImageBody.h"
#include "platform/media/UIImagePickerController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIButton.h"

#include <gtest/gtest.h>

namespace {

class ChatRoomTest : public ChatScreenTest {
protected:
    // Opens the screen on a group or a room and lets everything the server answers arrive.
    void openOn(const std::string& id, ImChatType type, bool wait = true)
    {
        chat = ChatViewController::initWithChatter(id, type);
        // A new navigation rooted on a plain controller, so the chat sits second and popping it
        // leaves exactly one controller.
        navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(chat, false);
        if (wait)
            settle();
    }

    // Closes the screen and waits until it is gone, with what its release asked of the server.
    void release()
    {
        std::weak_ptr<ChatViewController> gone = chat;
        settle();
        // The pop happens only when the chat is on top; a kicked chat or a left group has already
        // been taken off.
        if (navigation->topViewController() == chat)
            navigation->popViewControllerAnimated(false);
        chat.reset();
        ASSERT_TRUE(spinUntil([&] { return gone.expired(); }));
        // Flushing and then draining delivers the release's leave request and its answer before
        // the caller checks.
        ScriptedImTransport::shared()->flush();
        RunLoop::main().runUntilIdle();
    }

    // The texts of the hints shown over the window, oldest first, with their offsets.
    std::vector<std::pair<std::string, double>> hints() const
    {
        std::vector<std::pair<std::string, double>> shown;
        // Only the window's direct subviews are looked at, in the window's order.
        for (const auto& view : window->subviews()) {
            if (auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(view))
                shown.emplace_back(overlay->titleText(), overlay->yOffset());
        }
        return shown;
    }

    void clearHints()
    {
        // The loop runs over a copy of the subview list, so removing overlays does not disturb it.
        auto views = window->subviews();
        for (const auto& view : views) {
            if (std::dynamic_pointer_cast<ProgressOverlay>(view))
                view->removeFromSuperview();
        }
    }

    // Where a room hint sits: 50 above the input bar's top, below the hints' usual place.
    double roomHintOffset() { return 150 + 50 - chat->chatToolBar()->frame().size.height; }

    static size_t callsNamed(const std::string& name)
    {
        auto names = ScriptedImTransport::shared()->callNames();
        // callNames logs every transport call by name; this counts one name over the whole test so
        // far.
        return size_t(std::count(names.begin(), names.end(), name));
    }

    // A room message as the transport hands it over: from the speaker's address in the room, with the
    // account the room told behind the nickname as its member, or that address again when it told none.
    static std::shared_ptr<ImMessage> roomMessage(const std::string& room, const std::string& text,
                                                  const std::string& nickname = "alice", const std::string& told = "")
    {
        auto message = std::make_shared<ImMessage>(room, std::vector<std::shared_ptr<ImMessageBody>>{
                                                             std::make_shared<ImTextBody>(text)});
        std::string occupant = room + "@conference.localhost/" + nickname;
        message->setChatType(ImChat::Room);
        message->setSender(occupant);
        // With nothing told, the group sender is the occupant address too, so the speaker cannot
        // pass for a real account.
        message->setGroupSender(told.empty() ? occupant : told);
        message->setConversationId(room);
        message->setTimestampMs(firstStamp);
        return message;
    }

    ScriptedImTransport& server = *ScriptedImTransport::shared();
    ImChatService& service = ImClient::shared().chatService();
};

TEST_F(ChatRoomTest, JoiningARoomShowsTheOverlayAndRemembersTheRoomUnlessTheJoinFails)
{
    // Each case gives the join's error, if any, whether the room is then remembered, and the hints
    // expected afterwards.
    struct Case {
        const char* name;
        std::optional<ImError> error;
        bool remembered;
        std::vector<std::pair<std::string, double>> hints;
    } cases[] = {
        {"no such room", ImError{ImError::ChatroomNotFound, "no room"}, false, {{"加入聊天室r1失败", 150}}},
        {"already in the room", ImError{ImError::AlreadyInChatroom, "already in"}, true, {}},
        {"joined", std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the record lets each case start without r1 remembered.
        UserDefaults::standard().removeObjectForKey("OnceJoinedChatrooms_traveller1");
        if (c.error)
            server.queueChatroomJoinError(*c.error);
        // Holding the join keeps the overlay up, so its text and parent can be checked before the
        // answer comes.
        server.holdNextChatroomJoin();
        openOn("r1", ImChat::Room);
        ASSERT_TRUE(chat->HUD());
        EXPECT_TRUE(chat->HUD()->isShowing()) << "until the server answers";
        EXPECT_EQ(chat->HUD()->titleText(), "正在加入聊天室...");
        // The join overlay sits on the chat's own view, not over the window like the hints.
        EXPECT_EQ(chat->HUD()->superview(), chat->view().get());

        // Only a missing room fails the join and leaves it unremembered; already being in the room
        // counts as joined.
        server.finishChatroomJoin("r1", c.error);
        settle();
        EXPECT_FALSE(chat->HUD()->isShowing());
        EXPECT_EQ(hints(), c.hints);
        // A remembered room is a dictionary entry from room id to name, empty here; otherwise the
        // key holds no value.
        Value expected = c.remembered ? Value::dictionary({{"r1", ""}}) : Value();
        EXPECT_EQ(UserDefaults::standard().objectForKey("OnceJoinedChatrooms_traveller1"), expected);
        release();
        clearHints();
    }
    dataFolder.restart();
    // After the data folder restarts, the record from the last case is still read back.
    EXPECT_EQ(UserDefaults::standard().objectForKey("OnceJoinedChatrooms_traveller1"),
              Value::dictionary({{"r1", ""}}))
        << "written through at once";
}

TEST_F(ChatRoomTest, TheRememberedRoomsKeepTheFirstNameAndBelongToTheAccount)
{
    // A stored value of the wrong kind is replaced by a dictionary rather than blocking the save.
    UserDefaults::standard().setObject(Value("not a dictionary"), "OnceJoinedChatrooms_traveller1");
    ChatRoomHandler::saveChatroom({"r1", "海岛游"});
    // Saving a known room again keeps its first name; the new one is dropped.
    ChatRoomHandler::saveChatroom({"r1", "改名了"});
    ChatRoomHandler::saveChatroom({"r2", ""});
    EXPECT_EQ(ChatRoomHandler::onceJoinedChatrooms(), Value::dictionary({{"r1", "海岛游"}, {"r2", ""}}));

    // After logout a save is dropped; the key is per account, so traveller2 starts with none while
    // traveller1's two rooms stay.
    service.logoutAsync(false, {});
    ASSERT_TRUE(spinUntil([&] { return !service.isLoggedIn(); }));
    ChatRoomHandler::saveChatroom({"r3", "nobody's"});
    EXPECT_EQ(ChatRoomHandler::onceJoinedChatrooms().count(), 0u) << "nobody logged in: no record";
    service.loginAsync("traveller2", "secret", {});
    ASSERT_TRUE(spinUntil([&] { return service.isLoggedIn(); }));
    EXPECT_EQ(ChatRoomHandler::onceJoinedChatrooms().count(), 0u) << "another account has its own rooms";
    EXPECT_EQ(UserDefaults::standard().objectForKey("OnceJoinedChatrooms_traveller1").count(), 2u);
}

TEST_F(ChatRoomTest, AKickedOutRoomIsNotLeftAgainAtRelease)
{
    // Kicked and destroyed are both removals the screen must not answer with a leave request at
    // release.
    for (ImChatroomRemovalReason reason : {ImChatroomRemovalReason::Kicked, ImChatroomRemovalReason::Destroyed}) {
        SCOPED_TRACE(int(reason));
        size_t leftBefore = callsNamed("leaveChatroom");
        openOn("r1", ImChat::Room);
        ASSERT_TRUE(server.isInChatroom("r1"));
        // A stored room message lets the test check below that the history survives the removal.
        ASSERT_TRUE(service.storeMessage(roomMessage("r1", "hello"), true));
        // A screen pushed over the chat does not keep the chat open.
        navigation->pushViewController(std::make_shared<UIViewController>(), false);

        server.removeFromChatroom({"r1", "海岛游"}, reason);
        settle();
        EXPECT_TRUE(chat->isKicked());
        // The removal pops the chat together with the screen above it, back to the root.
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the chat and what covered it are gone";
        ASSERT_FALSE(hints().empty());
        // The hint sits at the room-hint offset above the input bar.
        EXPECT_EQ(hints().back(), std::make_pair(std::string("你已被移出聊天室r1"), roomHintOffset()));

        release();
        // No further leave call goes out for a room the account was already removed from.
        EXPECT_EQ(callsNamed("leaveChatroom"), leftBefore);
        EXPECT_TRUE(service.openConversation("r1", ImChat::Room)->lastMessage())
            << "the room's history stays";
        clearHints();
    }
}

// The room may yet take the account back: the screen says the join failed and stays on it.
TEST_F(ChatRoomTest, ARoomThatDidNotTakeTheAccountBackIsToldOnItsScreenWhichStays)
{
    openOn("r1", ImChat::Room);
    // A failed rejoin of another room must not touch this screen.
    server.notRejoinChatroom({"r2", ""});
    settle();
    EXPECT_TRUE(hints().empty()) << "another room: nothing";

    server.notRejoinChatroom({"r1", ""});
    settle();
    ASSERT_FALSE(hints().empty());
    EXPECT_EQ(hints().back(), std::make_pair(std::string("加入聊天室r1失败"), roomHintOffset()));
    EXPECT_EQ(navigation->topViewController(), chat);
    // The screen stays on top and is not marked kicked; only the hint tells of the failure.
    EXPECT_FALSE(chat->isKicked());
}

TEST_F(ChatRoomTest, ARoomScreenLeavesItsRoomAtReleaseUnlessAnotherRoomWasLeft)
{
    openOn("r1", ImChat::Room);
    ASSERT_TRUE(service.storeMessage(roomMessage("r1", "hello"), true));
    // A removal from a different room changes nothing here.
    server.removeFromChatroom({"r2", ""}, ImChatroomRemovalReason::Kicked);
    settle();
    EXPECT_FALSE(chat->isKicked());
    EXPECT_EQ(navigation->topViewController(), chat) << "another room: nothing";
    EXPECT_TRUE(hints().empty());

    release();
    // An ordinary release leaves the room once, drops its conversation and deletes its messages.
    EXPECT_EQ(callsNamed("leaveChatroom"), 1u);
    EXPECT_FALSE(server.isInChatroom("r1"));
    for (const auto& conversation : service.conversations())
        EXPECT_NE(conversation->peer(), "r1");
    // loadEarlier with INT64_MAX reads back from the newest message, up to 10; empty means none
    // were kept.
    EXPECT_TRUE(service.openConversation("r1", ImChat::Room)->loadEarlier(10, INT64_MAX).empty())
        << "its messages went with it";
}

TEST_F(ChatRoomTest, ARoomScreenClosedBeforeTheJoinCompletesKeepsNoMembership)
{
    ASSERT_TRUE(service.storeMessage(roomMessage("r1", "hello"), true));
    // The join is held so the screen can be released while it is still pending.
    server.holdNextChatroomJoin();
    openOn("r1", ImChat::Room);
    release();
    ASSERT_FALSE(server.isInChatroom("r1"));
    server.finishChatroomJoin("r1");
    for (int step = 0; step < 2; ++step) {  // the join's answer, then the leave it asks for
        server.flush();
        RunLoop::main().runUntilIdle();
    }
    // The late join's answer is followed by a leave, so no membership stays, and the room is never
    // remembered.
    EXPECT_FALSE(server.isInChatroom("r1")) << "the late join is undone";
    EXPECT_TRUE(service.openConversation("r1", ImChat::Room)->loadEarlier(10, INT64_MAX).empty());
    EXPECT_EQ(ChatRoomHandler::onceJoinedChatrooms().count(), 0u) << "no screen saw the room";
}

TEST_F(ChatRoomTest, TheSingleChatShowsOccupantHintsAndIgnoresGroupAndRoomEvents)
{
    open();
    // Room occupant events show hints even on a single chat; the odd nickname is shown as given.
    server.chatroomOccupant({"r9", "海岛游"}, "alice", true);
    server.chatroomOccupant({"r9", "海岛游"}, "bob%@", false);
    // Events that name the concierge's account as a group or room are not about this chat.
    server.updateGroup({concierge, "新名字"});
    server.leaveGroup({concierge, ""}, ImGroupLeaveReason::Destroyed);
    server.removeFromChatroom({concierge, ""}, ImChatroomRemovalReason::Kicked);
    NotificationCenter::defaultCenter().post(ChatRoomHandler::exitGroupNotification);
    settle();
    // One room hint at a time: the newest replaced alice's.
    std::vector<std::pair<std::string, double>> expected{{"bob%@离开了聊天室r9", roomHintOffset()}};
    EXPECT_EQ(hints(), expected);
    // Group updates naming the concierge's id leave this single chat's default title alone.
    EXPECT_EQ(chat->title(), "管家会话");
    EXPECT_EQ(navigation->topViewController(), chat);
    EXPECT_FALSE(chat->isKicked());
    release();
    // A single chat makes no leave call at release.
    EXPECT_EQ(callsNamed("leaveChatroom"), 0u);
}

TEST_F(ChatRoomTest, MessagesLeaveWithTheConversationsTypeAndAnyOtherTypeAsASingleChat)
{
    struct Case {
        ImChatType conversation;
        ImChatType sent;
    };
    // Types 3 and 42 are not known chat types, so sending falls back to Single.
    const Case cases[] = {{ImChat::Single, ImChat::Single}, {ImChat::Group, ImChat::Group},
                          {ImChat::Room, ImChat::Room},     {3, ImChat::Single},
                          {42, ImChat::Single}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversation);
        // Each type gets its own peer id, so the cases share no conversation.
        openOn("t" + std::to_string(c.conversation), c.conversation);
        EXPECT_EQ(chat->messageType(), c.sent);
        size_t before = server.sentMessages().size();
        chat->sendTextMessage("你好");
        settle();
        ASSERT_EQ(server.sentMessages().size(), before + 1);
        EXPECT_EQ(server.sentMessages().back()->chatType(), c.sent);
        release();
    }

    // The send helper's twins take a group flag in place of the type: a group chat or a single chat.
    auto photo = UIImage::imageWithContentsOfFile(std::string(CORVEL_SOURCE_DIR) + "/resources/welcome_bg1.jpg");
    ASSERT_TRUE(photo);
    using Send = std::function<std::shared_ptr<ImMessage>(bool group)>;
    const std::pair<const char*, Send> sends[] = {
        {"text", [](bool group) { return ChatSendHelper::sendTextMessageWithString("hi", "g1", group, false, Value()); }},
        {"image", [&](bool group) { return ChatSendHelper::sendImageMessageWithImage(photo, "g1", group, false, Value()); }},
        {"voice", [](bool group) {
             return ChatSendHelper::sendVoice(ImVoiceContent("v.amr", "audio", 2), "g1", group, false, Value());
         }},
        {"video", [](bool group) {
             return ChatSendHelper::sendVideo(ImVideoContent("v.mp4", "video.mp4"), "g1", group, false, Value());
         }},
        {"location", [](bool group) {
             return ChatSendHelper::sendLocationLatitude(39.9, 116.4, "天安门", "g1", group, false, Value());
         }},
    };
    // Each helper runs with both flag values: true gives Group, false gives Single, always to g1
    // with one body.
    for (const auto& [kind, send] : sends) {
        for (bool group : {true, false}) {
            std::shared_ptr<ImMessage> message = send(group);
            ASSERT_TRUE(message) << kind;
            EXPECT_EQ(message->chatType(), group ? ImChat::Group : ImChat::Single) << kind;
            EXPECT_EQ(message->receiver(), "g1") << kind;
            EXPECT_EQ(message->bodies().size(), 1u) << kind;
        }
    }
    // Draining the queued sends keeps them from spilling into later tests.
    server.flush();
    RunLoop::main().runUntilIdle();
}

TEST_F(ChatRoomTest, AGroupTakesItsNewNameAndClosesWhenLeft)
{
    enum class Exit { Left, Destroyed, Notification };
    for (Exit exit : {Exit::Left, Exit::Destroyed, Exit::Notification}) {
        SCOPED_TRACE(int(exit));
        openOn("g1", ImChat::Group);
        // The group screen puts a 60 by 44 image button on the right of its navigation bar.
        auto detail = std::dynamic_pointer_cast<UIButton>(chat->navigationItem().rightBarButtonItem()->customView());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->frame().size, (CGSize{60, 44}));
        EXPECT_TRUE(detail->imageForState(UIControlStateNormal));

        // An update for another group leaves the default title; the one for g1 renames the screen.
        server.updateGroup({"g2", "别的团"});
        settle();
        EXPECT_EQ(chat->title(), "管家会话");
        server.updateGroup({"g1", "海岛游"});
        settle();
        EXPECT_EQ(chat->title(), "海岛游");

        // A screen pushed over the group makes three controllers; all but the root go when the
        // group is left.
        navigation->pushViewController(std::make_shared<UIViewController>(), false);
        server.leaveGroup({"g2", ""}, ImGroupLeaveReason::Removed);
        settle();
        EXPECT_EQ(navigation->viewControllers().size(), 3u) << "another group: nothing";
        // The exit notification closes the group screen in the same way as leaving or destroying
        // the group.
        if (exit == Exit::Notification)
            NotificationCenter::defaultCenter().post(ChatRoomHandler::exitGroupNotification);
        else
            server.leaveGroup({"g1", ""}, exit == Exit::Left ? ImGroupLeaveReason::Left : ImGroupLeaveReason::Destroyed);
        settle();
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the group and what covered it are gone";
        release();
    }
}

TEST_F(ChatRoomTest, CallNotificationsCoverTheScreenAndACallRecordGoesIntoItsChat)
{
    open();
    // The more panel's delegate is the photo picker, held weakly; lock gives null once it has been
    // released.
    auto photoPicker = std::dynamic_pointer_cast<ChatPhotoPicker>(
        static_cast<ChatBarMoreView&>(*chat->chatToolBar()->moreView()).delegate().lock());
    ASSERT_TRUE(photoPicker);
    // The video-call action counts the chat as invisible until the call-close notification comes.
    photoPicker->moreViewVideoCallAction(nullptr);
    EXPECT_TRUE(chat->isInvisible()) << "a call screen covers the chat";
    NotificationCenter::defaultCenter().post(ChatRoomHandler::callCloseNotification);
    EXPECT_FALSE(chat->isInvisible());

    auto record = [](const std::string& peer, const std::string& text) {
        auto message = std::make_shared<ImMessage>(peer, std::vector<std::shared_ptr<ImMessageBody>>{
                                                             std::make_shared<ImTextBody>(text)});
        message->setSender(traveller);
        return message;
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Posts with no object, with a value that is no message and with a record for another peer
    // must add no row here.
    center.post(ChatRoomHandler::insertCallMessageNotification);
    center.postObject(ChatRoomHandler::insertCallMessageNotification, Value("not a message"));
    center.postObject(ChatRoomHandler::insertCallMessageNotification, Value(record("someone_else", "通话 00:12")));
    center.postObject(ChatRoomHandler::insertCallMessageNotification, Value(record(concierge, "通话 01:05")));
    settle();
    // A time row first, then only the concierge's call record.
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "通话 01:05"}));
    auto kept = [&](const std::string& peer) {
        return service.openConversation(peer, ImChat::Single)->loadEarlier(10, INT64_MAX).size();
    };
    EXPECT_EQ(kept(concierge), 1u);
    // The other peer's record is stored in that peer's conversation, though not shown here.
    EXPECT_EQ(kept("someone_else"), 1u) << "kept for its own chat";
}

TEST_F(ChatRoomTest, GoingToTheBackgroundMarksTheChatRead)
{
    open();
    // An invisible chat leaves incoming messages unread.
    chat->setIsInvisible(true);
    auto message = std::make_shared<ImMessage>();
    message->setSender(concierge);
    message->setBodies({std::make_shared<ImTextBody>("在吗")});
    server.receiveMessage(message);
    settle();
    ASSERT_EQ(chat->conversation()->unreadCount(), 1);
    // Going to the background marks the conversation read even while the chat is invisible.
    NotificationCenter::defaultCenter().post(ChatRoomHandler::enterBackgroundNotification);
    EXPECT_EQ(chat->conversation()->unreadCount(), 0);
}

TEST_F(ChatRoomTest, TheUsersOwnRoomMessagesShowOnTheRightWithTheirDeliveryState)
{
    openOn("r1", ImChat::Room);
    server.receiveMessage(roomMessage("r1", "alice's"));
    chat->sendTextMessage("mine");
    settle();
    ASSERT_NE(rowOf("alice's"), -1);
    ASSERT_NE(rowOf("mine"), -1);
    auto theirs = chat->dataSource()[size_t(rowOf("alice's"))].model;
    auto mine = chat->dataSource()[size_t(rowOf("mine"))].model;
    EXPECT_FALSE(theirs->isSender());
    // A room member shows by nickname with the member prefix; the user's own message is the
    // account's, on the right, and shows as delivered.
    EXPECT_EQ(theirs->username(), "成员·alice");
    EXPECT_TRUE(mine->isSender());
    EXPECT_EQ(mine->username(), traveller);
    EXPECT_EQ(mine->status(), ImDeliveryState::Delivered);
    release();
}

// A nickname is anyone's to take: only the account the room tells is the concierge. Whoever else
// speaks, under the concierge's name or an agent's, shows by its nickname marked as a room member,
// with a member's picture in place of the concierge's, and its picture waits for a tap.
TEST_F(ChatRoomTest, ARoomSpeakerIsTheConciergeOnlyWhenTheRoomSaysSo)
{
    openOn("r1", ImChat::Room);
    const Value agent = Value::dictionary(
        {{"weichat", Value::dictionary({{"agent", Value::dictionary({{"userNickname", "小柯"}, {"avatar", "/a.png"}})}})}});
    // Builds a picture message from a nickname with the account the room told, carrying an agent
    // extension with its own nickname and avatar.
    auto pictureFrom = [&](const std::string& nickname, const std::string& told) {
        ImAttachment picture;
        picture.remoteUrl = "http://files/" + nickname + ".jpg";
        auto message = roomMessage("r1", "", nickname, told);
        message->setBodies({std::make_shared<ImImageBody>(picture)});
        message->setExtension(agent);
        return message;
    };
    // Four speakers: the concierge's name as nickname with nothing told, a stranger told, the
    // concierge told, and a concierge-like nickname with nothing told.
    server.receiveMessage(pictureFrom(concierge, ""));
    server.receiveMessage(pictureFrom("调度员", "stranger"));
    server.receiveMessage(pictureFrom("管家", concierge));
    server.receiveMessage(pictureFrom("当地管家", ""));
    settle();
    ASSERT_EQ(chat->messages().size(), 4u);
    // Laying out the table makes the cells looked up below exist.
    chat->tableView()->layoutIfNeeded();

    struct Row {
        std::string member;  // as stored
        std::string name;    // shown above the bubble
        bool concierge;
    };
    const Row rows[] = {
        {"r1@conference.localhost/" + concierge, "成员·" + concierge, false},
        {"r1@conference.localhost/调度员", "成员·调度员", false},
        {concierge, "小柯", true},
        {"r1@conference.localhost/当地管家", "成员·当地管家", false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].member);
        auto message = chat->messages()[i];
        EXPECT_EQ(message->sender(), rows[i].member);
        EXPECT_EQ(message->groupSender(), rows[i].member);
        std::shared_ptr<MessageModel> model;
        long shownAt = -1;
        for (size_t at = 0; at < chat->dataSource().size(); ++at) {
            const ChatRow& row = chat->dataSource()[at];
            // Time rows are skipped; if the message showed twice, the last row would win.
            if (!row.isTimeRow() && row.model->message() == message) {
                model = row.model;
                shownAt = long(at);
            }
        }
        ASSERT_TRUE(model);
        EXPECT_EQ(model->isFromConcierge(), rows[i].concierge);
        EXPECT_EQ(model->nickName(), rows[i].name);
        // Only the told concierge gets a head image address; members get none and show a fixed
        // member picture instead.
        EXPECT_EQ(model->headImageURL().empty(), !rows[i].concierge);
        EXPECT_FALSE(model->isSender());
        auto cell = std::dynamic_pointer_cast<ChatViewCell>(chat->tableView()->cellForRowAtIndexPath({0, shownAt}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLabel()->text(), rows[i].name);
        if (!rows[i].concierge) {
            EXPECT_EQ(cell->headImageView()->image()->name(), "chatRoomMemberHead");
        }
    }
    // Member pictures wait for a tap, so only the told concierge's picture was downloaded.
    EXPECT_EQ(callsNamed("download"), 1u) << "only the concierge's picture came down by itself";
    release();
}

TEST_F(ChatRoomTest, LoggedInElsewhereOrRemovedStopsTheCameraFilmingAndKeepsTheChat)
{
    // Files the picker films go to the test data folder; the setting is reset at the end.
    UIImagePickerController::setTemporaryDirectory(dataFolder.path());
    std::string movie = std::string(CORVEL_SOURCE_DIR) + "/tests/platform/media/movies/camera.mov";
    for (auto why : {ImTransportDelegate::SessionEnd::LoggedInElsewhere, ImTransportDelegate::SessionEnd::AccountRemoved}) {
        SCOPED_TRACE(int(why));
        // A session end can leave the account logged out, so the next case logs in again first.
        if (!service.isLoggedIn()) {
            service.loginAsync(traveller, "secret", {});
            ASSERT_TRUE(spinUntil([&] { return service.isLoggedIn(); }));
        }
        open();
        auto& moreView = static_cast<ChatBarMoreView&>(*chat->chatToolBar()->moreView());
        moreView.takePicButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        auto picker = std::dynamic_pointer_cast<UIImagePickerController>(navigation->presentedViewController());
        ASSERT_TRUE(picker);
        // An empty string means filming started.
        ASSERT_EQ(picker->filmMovie(movie), "");

        server.endSession(why);
        settle();
        // Either session end stops the filming, keeps the chat on top and shows no hint.
        EXPECT_FALSE(picker->isCapturingVideo());
        EXPECT_EQ(navigation->topViewController(), chat);
        EXPECT_TRUE(hints().empty()) << (hints().empty() ? "" : hints()[0].first);
        release();
    }
    UIImagePickerController::setTemporaryDirectory({});
}

}  // namespace
