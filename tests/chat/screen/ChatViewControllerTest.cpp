#include "chat/screen/ChatScreenFixture.h"

#include "chat/cells/ChatTextBubbleView.h"
#include "chat/cells/ChatViewCell.h"
#include "chat/screen/ChatSendHelper.h"
#include "chat/screen/NSDateCategory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/im/ImImageBody.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"
#include "support/NotificationLog.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using ChatViewControllerTest = ChatScreenTest;
using namespace std::string_literals;

// The hint shown over the window, or null.
std::shared_ptr<ProgressOverlay> hintOn(const UIWindow& window)
{
    for (const auto& view : window.subviews()) {
        if (auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(view))
            return overlay;
    }
    return nullptr;
}

TEST_F(ChatViewControllerTest, TheTravelTypeRuleAndTheExtension)
{
    struct Case {
        Value travelType;
        std::string queueName;
    } cases[] = {{Value(), "行前"}, {Value(""), "行前"}, {Value(3), "行前"}, {Value("1"), "1"}, {Value("行中"), "行中"}};
    UserInfoModel sender;
    sender.setUserId("42");
    sender.setNickName("小明");
    sender.setUserName("王小明");
    sender.setPhone("13800000001");
    for (const Case& c : cases) {
        auto screen = ChatViewController::initWithChatter(concierge, sender, c.travelType);
        screen->setMessageExt();
        Value weichat = Value::dictionary({{"userNickname", "小明"},
                                           {"trueName", "王小明"},
                                           {"phone", "13800000001"},
                                           {"description", "来自APP的咨询\n用户ID42"},
                                           {"queueName", c.queueName}});
        EXPECT_EQ(screen->ext(), Value::dictionary({{"ext", Value::dictionary({{"weichat", weichat}})}}))
            << c.travelType.description();
    }
}

TEST_F(ChatViewControllerTest, TheScreenAndTheTextBubbleReadJsonTextsOrGiveNothing)
{
    auto screen = ChatViewController::initWithChatter(concierge, ImChat::Single);
    ChatTextBubbleView bubble;
    const std::pair<std::string, Value> cases[] = {
        {R"({"content":"看看","url":"http://t.cn/a"})", Value::dictionary({{"content", "看看"}, {"url", "http://t.cn/a"}})},
        {"", Value()},
        {"{\"content\":", Value()},
        {"not json", Value()},
    };
    for (const auto& [text, read] : cases) {
        EXPECT_EQ(screen->dictionaryWithJsonString(text), read) << text;
        EXPECT_EQ(bubble.dictionaryWithJsonString(text), read) << text;
    }
}

TEST_F(ChatViewControllerTest, SetUpShowsTheNewestPageWithTimeRowsAndClearsTheRedPoint)
{
    storeMany(25, 1);
    NotificationLog log{ChatViewController::readNotification};
    open();
    EXPECT_EQ(chat->title(), "管家会话");
    EXPECT_EQ(log.count(ChatViewController::readNotification), 1u);
    std::vector<std::string> expected{"T"};
    for (int i = 5; i < 25; ++i)
        expected.push_back("m" + std::to_string(i));
    EXPECT_EQ(rows(), expected) << "the 20 newest, the first under a time row";
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), 21);
    EXPECT_TRUE(user.sees("m24")) << "the list ends at the newest message";
}

// A message that the open chat shows takes away the red point its arrival raised; one that came
// while the app was in the background takes it away when the chat shows again, and only then.
TEST_F(ChatViewControllerTest, MessagesSeenInTheOpenChatLeaveNoRedPoint)
{
    open();
    NotificationLog log{ChatViewController::readNotification};
    service.agents().say("在吗");
    settle();
    EXPECT_EQ(log.count(ChatViewController::readNotification), 1u) << "seen as it came";

    user.sendAppToBackground();
    service.agents().say("后台");
    settle();
    EXPECT_EQ(log.count(ChatViewController::readNotification), 1u) << "not seen in the background";
    user.bringAppToForeground();
    settle();
    EXPECT_EQ(log.count(ChatViewController::readNotification), 2u) << "seen once the chat shows again";
    user.sendAppToBackground();
    user.bringAppToForeground();
    settle();
    EXPECT_EQ(log.count(ChatViewController::readNotification), 2u) << "nothing new, nothing to take away";
}

TEST_F(ChatViewControllerTest, TimeRowsSeparateMessagesMoreThanSixtySecondsApart)
{
    open();
    struct Step {
        double seconds;
        bool timeRow;
    } steps[] = {{0, true}, {60, false}, {121, true}, {60, true}, {60.5, false}};
    for (const Step& step : steps) {
        auto message = std::make_shared<ImMessage>();
        message->setTimestampMs(firstStamp + int64_t(step.seconds * 1000));
        auto rows = chat->formatMessage(message);
        EXPECT_EQ(rows.size(), step.timeRow ? 2u : 1u) << step.seconds;
        EXPECT_EQ(rows.front().isTimeRow(), step.timeRow) << step.seconds;
    }
    chat->clearChatTagDate();
    EXPECT_EQ(chat->chatTagDate(), Date{0}) << "a cleared tag reads as 1970 and stays so";
    auto rows = chat->formatMessages({stored("first", 0)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].timeText, NSDateCategory::formattedTime(Date{firstStamp / 1000.0}));
}

TEST_F(ChatViewControllerTest, AnOlderPageGoesOnTopWithItsTimeTextOnce)
{
    storeMany(25, 2);  // all within one minute: one time text
    open();
    ASSERT_EQ(rows().size(), 21u);
    user.pullDown(chat->tableView().get(), 100);
    settle();
    std::vector<std::string> expected{"T"};
    for (int i = 0; i < 25; ++i)
        expected.push_back("m" + std::to_string(i));
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(chat->messages().size(), 25u);
    EXPECT_FALSE(chat->slimeView()->isLoading());

    // A new message is compared with the newest message (48 s), not with the top time row (0 s).
    auto late = std::make_shared<ImMessage>();
    late->setSender(concierge);
    late->setBodies({std::make_shared<ImTextBody>("later")});
    late->setTimestampMs(firstStamp + 100'000);
    ScriptedImTransport::shared()->receiveMessage(late);
    settle();
    EXPECT_EQ(rows().back(), "later");
    EXPECT_EQ(rows()[rows().size() - 2], "m24") << "52 s after the newest: no time row";

    user.pullDown(chat->tableView().get(), 100);
    settle();
    EXPECT_EQ(rows().size(), 27u) << "nothing older: nothing changes";
}

TEST_F(ChatViewControllerTest, PullingDownReachesEveryMessageOfABurstStampedInOneMillisecond)
{
    storeMany(7, 1);
    for (int i = 0; i < 45; ++i)
        stored("b" + std::to_string(i), 30);
    open();
    for (int pull = 0; pull < 4; ++pull) {
        user.pullDown(chat->tableView().get(), 100);
        settle();
    }
    std::vector<std::string> expected{"T"};
    for (int i = 0; i < 7; ++i)
        expected.push_back("m" + std::to_string(i));
    for (int i = 0; i < 45; ++i)
        expected.push_back("b" + std::to_string(i));
    EXPECT_EQ(rows(), expected);
}

TEST_F(ChatViewControllerTest, AMessageArrivingWhileTheFirstPageLoadsShowsOnce)
{
    storeMany(3, 1);
    UserInfoModel sender;
    sender.setImAccount(traveller);
    chat = ChatViewController::initWithChatter(concierge, sender, Value("行中"));
    navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);
    // The screen's queue is held: the first page is read only once the messages below are here.
    auto release = std::make_shared<std::promise<void>>();
    chat->messageQueue().async([gate = release->get_future().share()] { gate.wait(); });
    navigation->pushViewController(chat, false);

    auto live = std::make_shared<ImMessage>();
    live->setSender(concierge);
    live->setBodies({std::make_shared<ImTextBody>("stored, then shown")});
    ScriptedImTransport::shared()->receiveMessage(live);
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == 1; }));
    // One that reached the screen after the page was read, as a message the history could not keep.
    auto unstored = std::make_shared<ImMessage>(traveller, std::vector<std::shared_ptr<ImMessageBody>>{
                                                              std::make_shared<ImTextBody>("shown only")});
    unstored->setId("unstored");
    unstored->setSender(concierge);
    unstored->setConversationId(concierge);
    unstored->setTimestampMs(firstStamp + 5000);
    chat->addMessage(unstored);
    chat->addMessage(live);
    release->set_value();
    settle();
    // "shown only" is stamped an hour before the message above it: a time row separates them.
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "m0", "m1", "m2", "T", "stored, then shown", "T", "shown only"}));
    EXPECT_EQ(chat->messages().size(), 5u);
}

// The app becomes active in the same turn as a message comes (or is sent): the list rebuilt from the
// screen's messages already holds it, and the row on its way for it must not add it again.
TEST_F(ChatViewControllerTest, AMessageAddedInTheTurnBeforeTheListIsRebuiltShowsOnce)
{
    storeMany(2, 1);
    open();
    auto incoming = std::make_shared<ImMessage>(traveller, std::vector<std::shared_ptr<ImMessageBody>>{
                                                               std::make_shared<ImTextBody>("just now")});
    incoming->setId("just-now");
    incoming->setSender(concierge);
    incoming->setConversationId(concierge);
    incoming->setTimestampMs(firstStamp + 3000);
    chat->addMessage(incoming);
    chat->sendTextMessage("mine too");
    chat->didBecomeActive();
    settle();
    // What the traveller sent is stamped now, an hour after the others.
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "m0", "m1", "just now", "T", "mine too"}));
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), 6);
    EXPECT_TRUE(chat->tableView()->lastUpdateError().empty());
    // What comes after the rebuild is added as ever.
    chat->addMessage(stored("later", 4));
    settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "m0", "m1", "just now", "T", "mine too", "T", "later"}));
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), 8);
}

TEST_F(ChatViewControllerTest, SendingShowsTheMessageWithItsStatesAndTheExtension)
{
    open(Value(""));
    chat->didSendText("");
    settle();
    EXPECT_TRUE(ScriptedImTransport::shared()->sentMessages().empty()) << "the empty text is not sent";

    ASSERT_TRUE(user.tap(chat->chatToolBar()->inputTextView().get()));
    ASSERT_TRUE(user.typeText("你好😊"));
    ASSERT_TRUE(user.pressSend());
    chat->sendTextMessage("   ");
    settle();
    auto sent = ScriptedImTransport::shared()->sentMessages();
    ASSERT_EQ(sent.size(), 2u) << "a text of spaces is sent";
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(sent[0]->firstBody())->text(), "你好[):]");
    EXPECT_EQ(sent[0]->extension()["ext"]["weichat"]["queueName"], Value("行前"));
    EXPECT_EQ(sent[0]->receiver(), concierge);
    ASSERT_EQ(rows(), (std::vector<std::string>{"T", "你好😊", "   "}));
    EXPECT_EQ(chat->dataSource()[1].model->status(), ImDeliveryState::Delivered);

    service.agents().readEverything();
    settle();
    auto cell = std::dynamic_pointer_cast<ChatViewCell>(chat->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_NE(cell->seenText().find("(read)"), std::string::npos) << cell->seenText();
}

// XML cannot carry a NUL or most C0 controls: a text typed with them goes out without them, and the
// row and the history hold that same text, with a hint that something was taken out.
TEST_F(ChatViewControllerTest, ControlCharactersAreTakenOutOfWhatIsShownKeptAndSent)
{
    open();
    ASSERT_TRUE(user.tap(chat->chatToolBar()->inputTextView().get()));
    ASSERT_TRUE(user.typeText("nul\0byte \x07\x1b[31mred\x0b\ttab\r\nline"s));
    ASSERT_TRUE(user.pressSend());
    settle();
    const std::string kept = "nulbyte [31mred\ttab\r\nline";
    auto sent = ScriptedImTransport::shared()->sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(sent[0]->firstBody())->text(), kept);
    EXPECT_EQ(rows().back(), kept);
    auto history = chat->conversation()->loadEarlier(1, std::numeric_limits<int64_t>::max());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(history[0]->firstBody())->text(), kept);
    auto hint = hintOn(*window);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->titleText(), "消息中无法发送的控制字符已去掉");
    hint->removeFromSuperview();

    // A text of nothing else sends nothing, and says why.
    ASSERT_TRUE(user.typeText("\x07\x01"));
    ASSERT_TRUE(user.pressSend());
    settle();
    EXPECT_EQ(ScriptedImTransport::shared()->sentMessages().size(), 1u);
    EXPECT_TRUE(hintOn(*window));

    // What XML does carry stays: DEL, the C1 controls, other characters; U+FFFE and U+FFFF do not.
    size_t removed = 0;
    EXPECT_EQ(ChatSendHelper::sendableText("a\x7f\xc2\x9b\xef\xbf\xbd\xef\xbf\xbe\xef\xbf\xbfz", removed),
              "a\x7f\xc2\x9b\xef\xbf\xbdz");
    EXPECT_EQ(removed, 2u);
}

TEST_F(ChatViewControllerTest, AForbiddenWordShowsItsHintAboveTheBarAndOtherFailuresOnlyTheRetry)
{
    open();
    service.agents().refuseNextSend(ImError::ForbiddenWords);
    chat->sendTextMessage("敏感词");
    settle();
    EXPECT_EQ(chat->dataSource()[1].model->status(), ImDeliveryState::Failed);
    auto hint = hintOn(*window);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->titleText(), "消息含有敏感词，发送失败");
    EXPECT_EQ(hint->yOffset(), 150 + 4) << "50 minus the resting bar's 46";
    hint->removeFromSuperview();

    service.agents().refuseNextSend(ImError::SendRefused);
    chat->sendTextMessage("再试");
    settle();
    long row = rowOf("再试");
    EXPECT_EQ(chat->dataSource()[row].model->status(), ImDeliveryState::Failed);
    EXPECT_FALSE(hintOn(*window));
    auto cell = std::dynamic_pointer_cast<ChatViewCell>(chat->tableView()->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell && cell->retryButton());
    ASSERT_TRUE(user.tap(cell->retryButton().get()));
    settle();
    EXPECT_EQ(chat->dataSource()[rowOf("再试")].model->status(), ImDeliveryState::Delivered);
    EXPECT_EQ(ScriptedImTransport::shared()->sentMessages().size(), 3u);
}

// A failed text kept with characters XML cannot carry (as the chat kept them before it took them
// out) goes on its retry without them, and its row and the history hold what went.
TEST_F(ChatViewControllerTest, ARetriedTextWithControlCharactersGoesWithoutThem)
{
    open();
    service.agents().refuseNextSend(ImError::SendRefused);
    chat->sendTextMessage("旧\x07文\x1b本");
    settle();
    long row = rowOf("旧\x07文\x1b本");
    ASSERT_NE(row, -1);
    auto cell = std::dynamic_pointer_cast<ChatViewCell>(chat->tableView()->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell && cell->retryButton());
    ASSERT_TRUE(user.tap(cell->retryButton().get()));
    settle();

    auto sent = ScriptedImTransport::shared()->sentMessages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(sent.back()->firstBody())->text(), "旧文本");
    ASSERT_NE(rowOf("旧文本"), -1);
    EXPECT_EQ(chat->dataSource()[size_t(rowOf("旧文本"))].model->status(), ImDeliveryState::Delivered);
    EXPECT_EQ(rowOf("旧\x07文\x1b本"), -1);
    auto history = chat->conversation()->loadEarlier(1, std::numeric_limits<int64_t>::max());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(history[0]->firstBody())->text(), "旧文本");
    auto hint = hintOn(*window);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->titleText(), "消息中无法发送的控制字符已去掉");
}

TEST_F(ChatViewControllerTest, AMessageSentAfterTheSessionWasTakenOverIsMineFailedAndRetried)
{
    open();
    ScriptedImTransport::shared()->endSession(ImTransportDelegate::SessionEnd::LoggedInElsewhere);
    ASSERT_TRUE(spinUntil([] { return !ImClient::shared().chatService().isLoggedIn(); }));
    chat->sendTextMessage("被顶下线后");
    settle();
    long row = rowOf("被顶下线后");
    ASSERT_NE(row, -1);
    EXPECT_TRUE(chat->dataSource()[size_t(row)].model->isSender()) << "on the user's side";
    EXPECT_EQ(chat->dataSource()[size_t(row)].model->status(), ImDeliveryState::Failed);
    auto cell = std::dynamic_pointer_cast<ChatViewCell>(chat->tableView()->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell && cell->retryButton());

    ImClient::shared().chatService().loginAsync(traveller, "secret", {});
    ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));
    ASSERT_TRUE(user.tap(cell->retryButton().get()));
    settle();
    EXPECT_EQ(chat->dataSource()[size_t(rowOf("被顶下线后"))].model->status(), ImDeliveryState::Delivered);
    EXPECT_EQ(ScriptedImTransport::shared()->sentMessages().size(), 1u);
}

TEST_F(ChatViewControllerTest, ReceivedMessagesAreAcknowledgedByKindAndVisibility)
{
    stored("mine", 0, true);
    open();
    EXPECT_TRUE(acknowledged().empty()) << "own messages are never acknowledged";

    service.agents().say("看得见");
    settle();
    ASSERT_EQ(acknowledged().size(), 1u);
    EXPECT_TRUE(chat->messages().back()->readAcknowledged());
    EXPECT_EQ(chat->conversation()->unreadCount(), 0);

    auto picture = std::make_shared<ImMessage>();
    picture->setSender(concierge);
    picture->setBodies({std::make_shared<ImImageBody>(ImAttachment())});
    ScriptedImTransport::shared()->receiveMessage(picture);
    settle();
    EXPECT_EQ(acknowledged().size(), 1u) << "an image is acknowledged when opened, not on arrival";

    chat->setIsInvisible(true);  // a picker covers the screen
    service.agents().say("盖住了");
    settle();
    EXPECT_EQ(acknowledged().size(), 1u);
    chat->setIsInvisible(false);
    settle();
    ASSERT_EQ(acknowledged().size(), 2u);
    EXPECT_EQ(acknowledged().back(), chat->messages().back()->id());
}

TEST_F(ChatViewControllerTest, CopyAndDeleteActOnMessageRowsAndLeaveNoLonelyTimeRow)
{
    stored("a", 0);
    stored("b", 10);
    stored("c", 200);
    open();
    ASSERT_EQ(rows(), (std::vector<std::string>{"T", "a", "b", "T", "c"}));

    auto pressRow = [&](long row) {
        CGRect rect = chat->tableView()->rectForRowAtIndexPath({0, row});
        auto cell = chat->tableView()->cellForRowAtIndexPath({0, row});
        return user.longPress(cell ? cell.get() : nullptr) || rect.size.height == 0;
    };
    ASSERT_TRUE(pressRow(1));
    EXPECT_EQ(UIMenuController::sharedMenuController().seenText(), "menu: [复制] [删除]");
    ASSERT_TRUE(user.chooseMenuItem("复制"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "a");
    EXPECT_EQ(chat->pressedMessageId(), "");

    UIPasteboard::generalPasteboard().setString("");
    chat->copyMenuAction();  // nothing pressed
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "");

    ASSERT_TRUE(pressRow(2));
    ASSERT_TRUE(user.chooseMenuItem("删除"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "a", "T", "c"})) << "one of two keeps the time row";
    ASSERT_TRUE(pressRow(3));
    ASSERT_TRUE(user.chooseMenuItem("删除"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "a"})) << "the only one takes its time row along";
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(chat->messages().size(), 1u);
    EXPECT_EQ(chat->conversation()->loadEarlier(10, firstStamp + 1'000'000).size(), 1u) << "gone from the history";
    EXPECT_EQ(chat->tableView()->lastUpdateError(), "");
}

// A time row stands for the first message under it: a delete moves it onto the next message or takes
// it along, and the next message that comes is compared with the time row really above it.
TEST_F(ChatViewControllerTest, TimeRowsFollowTheRowsLeftAfterADelete)
{
    stored("旧A", 2400);  // ten minutes before the clock
    stored("旧A2", 2430);
    stored("新B", 3000);
    open();
    ASSERT_EQ(rows(), (std::vector<std::string>{"T", "旧A", "旧A2", "T", "新B"}));
    auto& menu = UIMenuController::sharedMenuController();
    auto remove = [&](const std::string& text) {
        auto cell = chat->tableView()->cellForRowAtIndexPath({0, rowOf(text)});
        return cell && user.longPress(cell.get()) && menu.isMenuVisible() && user.chooseMenuItem("删除");
    };
    auto timeText = [&](size_t row) { return chat->dataSource().at(row).timeText; };
    auto textAt = [](double seconds) { return NSDateCategory::formattedTime(Date{firstStamp / 1000.0 + seconds}); };

    ASSERT_TRUE(remove("新B"));
    ASSERT_EQ(rows(), (std::vector<std::string>{"T", "旧A", "旧A2"}));
    service.agents().say("新C");
    settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "旧A", "旧A2", "T", "新C"})) << "新C gets its own time row";
    EXPECT_EQ(timeText(3), textAt(3000));

    ASSERT_TRUE(remove("旧A"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "旧A2", "T", "新C"}));
    EXPECT_EQ(timeText(0), textAt(2430)) << "the row now says when 旧A2 came";
    ASSERT_TRUE(remove("旧A2"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "新C"}));
    EXPECT_EQ(timeText(0), textAt(3000));
    EXPECT_EQ(chat->tableView()->lastUpdateError(), "");
    EXPECT_TRUE(user.sees(textAt(3000))) << "the table shows the row's new text";
    chat->reloadData();
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "新C"})) << "what a rebuild shows";
    EXPECT_EQ(timeText(0), textAt(3000));
}

// The menu acts on the message that was held, whatever the list did under it meanwhile; a message
// the list no longer shows closes the menu.
TEST_F(ChatViewControllerTest, TheMenuActsOnTheHeldMessageAfterTheListChanged)
{
    storeMany(25, 1);
    open();
    auto& menu = UIMenuController::sharedMenuController();
    auto press = [&](const std::string& text) {
        auto cell = chat->tableView()->cellForRowAtIndexPath({0, rowOf(text)});
        return cell && user.longPress(cell.get()) && menu.isMenuVisible();
    };
    auto listChanges = [&](int step) {
        if (step == 0)
            user.pullDown(chat->tableView().get(), 100);  // an older page goes on top
        else if (step == 1)
            service.agents().say("新来的");
        else
            chat->didBecomeActive();  // the list is rebuilt
        settle();
    };
    ASSERT_TRUE(press("m24"));
    listChanges(0);
    ASSERT_TRUE(menu.isMenuVisible()) << "the menu stays open over the page";
    ASSERT_TRUE(user.chooseMenuItem("删除"));
    EXPECT_EQ(rowOf("m24"), -1);
    EXPECT_NE(rowOf("m13"), -1);
    EXPECT_EQ(chat->messages().size(), 24u);
    for (int step : {1, 2}) {
        // The first message row in sight.
        std::string held;
        for (long row = 0; held.empty() && row < long(chat->dataSource().size()); ++row) {
            if (chat->tableView()->cellForRowAtIndexPath({0, row}) && !chat->dataSource()[size_t(row)].isTimeRow())
                held = chat->dataSource()[size_t(row)].model->content();
        }
        ASSERT_TRUE(press(held)) << held;
        listChanges(step);
        UIPasteboard::generalPasteboard().setString("");
        ASSERT_TRUE(user.chooseMenuItem("复制")) << step;
        EXPECT_EQ(UIPasteboard::generalPasteboard().string(), held) << step;
    }

    // A full page that no longer holds the held message.
    ASSERT_TRUE(press("m23"));
    chat->loadMoreMessagesFrom(firstStamp + 20'000, 20, false);
    settle();
    ASSERT_EQ(rows().back(), "m19");
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(user.chooseMenuItem("删除"));
    chat->deleteMenuAction();
    EXPECT_EQ(chat->messages().size(), 20u);
    EXPECT_EQ(chat->conversation()->loadEarlier(30, firstStamp + 1'000'000).size(), 24u) << "m23 stays stored";
}

// The menu of a held row closes on a tap beside it, on the back button and whenever its screen goes,
// and nothing of it shows once closed.
TEST_F(ChatViewControllerTest, TheMenuClosesOnATapElsewhereOnBackAndWhenTheScreenGoes)
{
    stored("a", 0);
    stored("b", 10);
    open();
    auto& menu = UIMenuController::sharedMenuController();
    auto press = [&] {
        auto cell = chat->tableView()->cellForRowAtIndexPath({0, 1});
        return cell && user.longPress(cell.get()) && menu.isMenuVisible();
    };
    auto menuShown = [&] { return user.screenText().find("menu:") != std::string::npos; };

    ASSERT_TRUE(press());
    EXPECT_TRUE(menuShown());
    ASSERT_TRUE(user.tap(chat->chatToolBar()->inputTextView().get()));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menuShown());

    ASSERT_TRUE(press());
    ASSERT_TRUE(user.tap(chat->tableView()->cellForRowAtIndexPath({0, 2}).get()));
    EXPECT_FALSE(menuShown()) << "a tap on another row";

    // Another screen comes over the chat without a touch (a pushed page), and goes again.
    ASSERT_TRUE(press());
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_FALSE(menuShown());
    navigation->popViewControllerAnimated(false);
    EXPECT_FALSE(menuShown()) << "the menu does not come back with the chat";

    ASSERT_TRUE(press());
    ASSERT_TRUE(user.tapBack());
    settle();
    EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
    EXPECT_FALSE(menuShown());
    EXPECT_FALSE(user.chooseMenuItem("删除")) << "a closed menu offers nothing";
    EXPECT_EQ(chat->messages().size(), 2u);
}

// Holding a row takes the keyboard down with the input; a tap back into the input brings the keyboard
// and the bar above it again; the keyboard never stays once the chat has gone.
TEST_F(ChatViewControllerTest, TheBarStandsOnTheKeyboardAndTheKeyboardGoesWithTheChat)
{
    stored("a", 0);
    open();
    auto field = chat->chatToolBar()->inputTextView();
    UIKeyboard& keyboard = UIKeyboard::shared();
    auto fieldAboveKeyboard = [&] {
        double fieldBottom = field->convertPointToView({0, field->bounds().height()}, nullptr).y;
        return keyboard.isVisible() && fieldBottom <= keyboard.frame().minY();
    };
    ASSERT_TRUE(user.tap(field.get()));
    EXPECT_TRUE(fieldAboveKeyboard());

    auto cell = chat->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell && user.longPress(cell.get()));
    EXPECT_FALSE(keyboard.isVisible()) << "the held row takes no typing";
    ASSERT_TRUE(user.tap(field.get()));
    EXPECT_TRUE(fieldAboveKeyboard());
    // A keyboard already up for another input when the chat's input begins is handed on without a
    // change of frame: the bar stands on it all the same.
    auto other = std::make_shared<UITextField>(CGRectMake(10, 80, 200, 30));
    chat->view()->addSubview(other);
    ASSERT_TRUE(other->becomeFirstResponder());
    chat->keyBoardHidden();  // the bar's panels close; the keyboard is the other input's
    ASSERT_TRUE(keyboard.isVisible());
    ASSERT_FALSE(fieldAboveKeyboard());
    ASSERT_TRUE(user.tap(field.get()));
    EXPECT_TRUE(fieldAboveKeyboard());
    other->removeFromSuperview();

    ASSERT_TRUE(user.tapBack());
    settle();
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_EQ(user.screenText().find("keyboard"), std::string::npos) << user.screenText();
}

// A long text on a small screen grows the bar only as far as the screen allows: the list keeps a row
// above it, with the keyboard or a panel below it, and the text gets back its room when they go.
TEST_F(ChatViewControllerTest, OnASmallScreenTheBarLeavesTheListARow)
{
    setScreenHeight(480);
    stored("a", 0);
    open();
    auto bar = chat->chatToolBar();
    auto table = chat->tableView();
    auto fits = [&](const std::string& when) {
        EXPECT_GE(bar->frame().minY(), 0) << when;
        EXPECT_GE(table->frame().height(), 60) << when;
        EXPECT_LE(table->frame().maxY(), bar->frame().minY()) << when;
        EXPECT_EQ(bar->frame().maxY(), chat->view()->bounds().height()) << when;
    };
    ASSERT_TRUE(user.tap(bar->inputTextView().get()));
    ASSERT_TRUE(user.typeText(std::string(330, 'x')));
    RunLoop::main().runUntilIdle();
    fits("keyboard up");
    double withKeyboard = bar->inputTextView()->frame().height();
    auto cell = table->cellForRowAtIndexPath({0, 1});
    EXPECT_TRUE(cell && user.longPress(cell.get())) << "the list takes a press";
    UIMenuController::sharedMenuController().setMenuVisible(false);
    chat->keyBoardHidden();
    RunLoop::main().runUntilIdle();
    fits("keyboard down");
    EXPECT_GT(bar->inputTextView()->frame().height(), withKeyboard) << "the text has its room back";
    ASSERT_TRUE(user.tap(bar->inputTextView().get()));
    RunLoop::main().runUntilIdle();
    fits("keyboard up again");
}

// A hint of the chat goes with it, and one asked for later (a download that failed after the person
// left) never shows over the screen below.
TEST_F(ChatViewControllerTest, TheChatsHintsGoWithIt)
{
    open();
    chat->showHint("缩略图下载失败");
    ASSERT_TRUE(hintOn(*window));
    ASSERT_TRUE(user.tapBack());
    settle();
    EXPECT_FALSE(hintOn(*window));
    chat->showHint("缩略图下载失败");
    EXPECT_FALSE(hintOn(*window));
    EXPECT_FALSE(user.sees("缩略图下载失败"));
}

TEST_F(ChatViewControllerTest, TheFirstRowIsNeverCopiedOrDeleted)
{
    stored("a", 0);
    open();
    // A press that lands on the top row as the menu's index path (a message row at the top after the
    // time row above it went) is refused by both actions.
    auto model = chat->dataSource()[1].model;
    UIPasteboard::generalPasteboard().setString("");
    chat->showMenuViewController(std::make_shared<UIView>(), {0, 0}, ImMessageBodyType::Text);
    chat->copyMenuAction();
    chat->deleteMenuAction();
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "");
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ChatViewControllerTest, OfflineMessagesRebuildTheListFromTheNewest)
{
    storeMany(30, 1);
    open();
    user.pullDown(chat->tableView().get(), 100);
    settle();
    ASSERT_EQ(chat->messages().size(), 30u);

    ImClient::shared().chatService().logoutAsync(false, {});
    ASSERT_TRUE(spinUntil([] { return !ImClient::shared().chatService().isLoggedIn(); }));
    for (int i = 0; i < 25; ++i) {
        auto message = std::make_shared<ImMessage>();
        message->setSender(concierge);
        message->setReceiver(traveller);
        message->setBodies({std::make_shared<ImTextBody>("o" + std::to_string(i))});
        message->setTimestampMs(firstStamp + 100'000 + i);
        ScriptedImTransport::shared()->receiveMessage(message);
    }
    ImClient::shared().chatService().loginAsync(traveller, "secret", {});
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == 55u; }));
    settle();
    EXPECT_EQ(rows().back(), "o24");
    EXPECT_EQ(chat->conversation()->unreadCount(), 0);
}

// The history keeps messages stamped up to a minute ahead of the phone's clock (the sender's clock
// runs ahead): the first page and the offline reload show them where their time puts them.
TEST_F(ChatViewControllerTest, MessagesAheadOfTheClockShowAtOpenAndAfterTheOfflineReload)
{
    stored("旧", 2990);
    auto ahead = std::make_shared<ImMessage>();
    ahead->setSender(concierge);
    ahead->setReceiver(traveller);
    ahead->setBodies({std::make_shared<ImTextBody>("超前40秒")});
    ahead->setTimestampMs(firstStamp + 3'040'000);  // the clock stands at 3000 s
    ScriptedImTransport::shared()->receiveMessage(ahead);
    auto conversation = ImClient::shared().chatService().openConversation(concierge, ImChat::Single);
    ASSERT_TRUE(spinUntil([&] { return conversation->lastMessage() && conversation->lastMessage()->timestampMs() > firstStamp + 3'000'000; }));
    RunLoop::main().runUntilIdle();  // its news is out before the chat opens
    stored("新", 3000);
    open();
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "旧", "新", "超前40秒"}));

    chat->onOfflineMessages({stored("离线", 3010)});
    settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"T", "旧", "新", "离线", "超前40秒"}));
}

TEST_F(ChatViewControllerTest, LeavingAnEmptyConversationRemovesIt)
{
    open();
    auto& service = ImClient::shared().chatService();
    auto has = [&service] {
        for (const auto& conversation : service.conversations()) {
            if (conversation->peer() == concierge)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(has());
    chat->back();
    EXPECT_FALSE(has());

    stored("kept", 0);
    open();
    chat->back();
    EXPECT_TRUE(has());
}

} // namespace

namespace {

TEST_F(ChatViewControllerTest, TheDispatcherAndTheSecondPersonaShowAsTheConcierge)
{
    open();
    service.agents().say("我是客服", ConciergeAgents::secondAgent());
    service.agents().say("我是调度", {"调度员", "/agents/d.png"});
    service.agents().say("我是小柯");
    settle();
    std::vector<std::string> shown;
    for (long row : {rowOf("我是客服"), rowOf("我是调度"), rowOf("我是小柯")}) {
        auto cell = std::dynamic_pointer_cast<ChatViewCell>(chat->tableView()->cellForRowAtIndexPath({0, row}));
        shown.push_back(cell ? cell->messageModel()->nickName() : "");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"当地管家", "当地管家", "小柯"}));
}

} // namespace
