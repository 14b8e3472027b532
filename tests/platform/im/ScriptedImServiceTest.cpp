/*
 * Checks ScriptedImService, the object behind ImClient::shared(). It records every call with its
 * plain arguments. It answers logins and logouts through the main run loop, either by the real
 * service's rules or by outcomes queued in advance. It delivers received messages to live
 * listeners on the main queue, holding them while nobody is logged in. The fixture resets the
 * shared instance before and after each test so recorded calls, queued answers, logins and pending
 * deliveries never leak between tests. Tests drive posted work with spinUntil and runUntilIdle on
 * the main run loop.
 */
#include "platform/im/ScriptedImService.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImTextBody.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// onMainThread starts true and, through the &&, stays false once any delivery ran off the main
// thread; onReceive lets a test act in the middle of a delivery.
class RecordingListener : public ImChatListener {
public:
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override
    {
        onMainThread = onMainThread && isMainThread();
        received.push_back(message);
        if (onReceive)
            onReceive();
    }

    std::vector<std::shared_ptr<ImMessage>> received;
    bool onMainThread = true;
    std::function<void()> onReceive;
};

// Only sender and one text body are set; id, receiver and timestamp are left for the service to
// fill in on receipt.
std::shared_ptr<ImMessage> textMessage(const std::string& sender, const std::string& text)
{
    auto message = std::make_shared<ImMessage>();
    message->setSender(sender);
    message->setBodies({std::make_shared<ImTextBody>(text)});
    return message;
}

// What a login completion saw; the error arrives by pointer and is copied into an optional so its
// value is kept after the callback returns.
struct LoginAnswer {
    bool called = false;
    Value loginInfo;
    std::optional<ImError> error;
    bool onMainThread = false;
};

class ScriptedImServiceTest : public ::testing::Test {
protected:
    // The service is a process-wide singleton, so it is reset on both sides of every test.
    void SetUp() override { service.reset(); }
    void TearDown() override { service.reset(); }

    // Logs in and waits for the answer.
    LoginAnswer login(const std::string& account, const std::string& password)
    {
        // Shared with the completion so the answer lives as long as the service holds the
        // callback.
        auto answer = std::make_shared<LoginAnswer>();
        service.loginAsync(account, password, [answer](const Value& info, const ImError* error) {
            answer->called = true;
            answer->loginInfo = info;
            answer->error = error ? std::optional<ImError>(*error) : std::nullopt;
            answer->onMainThread = isMainThread();
        });
        // Checked before spinning: the completion must be posted, never called from inside
        // loginAsync.
        EXPECT_FALSE(answer->called) << "completions must not run inside the call";
        // The loop runs until the completion has fired; a false result from spinUntil fails the
        // test.
        EXPECT_TRUE(RunLoop::main().spinUntil([&] { return answer->called; }));
        return *answer;
    }

    // Every test in the fixture works on this same shared instance.
    ScriptedImService& service = ScriptedImService::shared();
};

TEST_F(ScriptedImServiceTest, SharedClientIsTheScriptedServiceAndRecordsEveryCallInOrder)
{
    ImClient& client = ImClient::shared();
    // Equal addresses prove the shared client is the scripted service object itself.
    ASSERT_EQ(&client, static_cast<ImClient*>(&service));
    auto listener = std::make_shared<RecordingListener>();

    client.registerAppKey("corvel#app", "corvel_push");
    client.forwardLaunch(Value::dictionary({{"url", "x"}}));
    client.chatService().addListener(listener);
    client.forwardPushToken(Data{{1, 2}});
    client.forwardEnterBackground();
    client.forwardEnterForeground();
    // Null completions are accepted and the calls are still recorded.
    client.chatService().loginAsync("anna", "pw", nullptr);
    client.chatService().reloadLocalData();
    client.chatService().logoutAsync(true, nullptr);
    client.forwardPushTokenError({3010, "no entitlement"});
    client.chatService().removeListener(listener.get());
    client.forwardTerminate();

    // Each entry is the call name and its plain arguments, listener calls carrying none;
    // chatService calls and client forwards must interleave in the order they were made.
    std::vector<RecordedCall> expected = {
        {"registerAppKey", {"corvel#app", "corvel_push"}},
        {"forwardLaunch", {Value::dictionary({{"url", "x"}})}},
        {"addListener", {}},
        {"forwardPushToken", {Data{{1, 2}}}},
        {"forwardEnterBackground", {}},
        {"forwardEnterForeground", {}},
        {"loginAsync", {"anna", "pw"}},
        {"reloadLocalData", {}},
        {"logoutAsync", {true}},
        {"forwardPushTokenError", {3010, "no entitlement"}},
        {"removeListener", {}},
        {"forwardTerminate", {}},
    };
    EXPECT_EQ(service.calls(), expected);
}

TEST_F(ScriptedImServiceTest, UnscriptedLoginsAnswerAsTheRealService)
{
    // An empty password or an empty account fails with InvalidCredentials and nil info, and logs
    // nobody in.
    LoginAnswer noPassword = login("anna", "");
    ASSERT_TRUE(noPassword.error);
    EXPECT_EQ(noPassword.error->code, ImError::InvalidCredentials);
    EXPECT_TRUE(noPassword.loginInfo.isNil());
    EXPECT_EQ(login("", "pw").error->code, ImError::InvalidCredentials);
    EXPECT_FALSE(service.isLoggedIn());

    LoginAnswer first = login("anna", "pw");
    EXPECT_FALSE(first.error);
    EXPECT_TRUE(first.onMainThread);
    EXPECT_EQ(first.loginInfo, Value::dictionary({{"username", "anna"}}));
    EXPECT_EQ(service.currentLogin(), first.loginInfo);

    // A second login while logged in fails with 1009, the AlreadyLoggedIn code as the next test
    // shows, and keeps the first login.
    LoginAnswer again = login("anna", "pw");
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->code, 1009);
    EXPECT_TRUE(again.loginInfo.isNil());
    EXPECT_EQ(service.currentLogin(), Value::dictionary({{"username", "anna"}}));
}

TEST_F(ScriptedImServiceTest, QueuedLoginOutcomesAreUsedOnceEachInOrder)
{
    // Queued outcomes are used first in, first out, one per login, before the default rules apply.
    service.queueLoginOutcome(ScriptedImService::LoginOutcome::failure(ImError::AlreadyLoggedIn, "busy"));
    // An empty answer calls the completion with neither info nor error.
    service.queueLoginOutcome(ScriptedImService::LoginOutcome::emptyAnswer());
    service.queueLoginOutcome(ScriptedImService::LoginOutcome::failure(2001, "server down"));

    LoginAnswer alreadyIn = login("anna", "pw");
    EXPECT_EQ(alreadyIn.error, (ImError{1009, "busy"}));
    LoginAnswer empty = login("anna", "pw");
    EXPECT_TRUE(empty.called);
    EXPECT_FALSE(empty.error);
    EXPECT_TRUE(empty.loginInfo.isNil());
    EXPECT_EQ(login("anna", "pw").error->code, 2001);
    EXPECT_FALSE(service.isLoggedIn()) << "scripted failures log nobody in";

    // The queue is empty again: back to the real service's answers.
    EXPECT_FALSE(login("anna", "pw").error);
    EXPECT_TRUE(service.isLoggedIn());
}

TEST_F(ScriptedImServiceTest, LogoutEndsTheLoginAndUnbindsThePushTokenOnlyWhenAsked)
{
    // The token is forwarded before login so a later logout has something to unbind or keep.
    const Data token{{0xab, 0xcd}};
    service.forwardPushToken(token);
    login("anna", "pw");

    bool done = false;
    // Passing false keeps the push token bound; the completion is posted, so done stays false
    // until the loop runs.
    service.logoutAsync(false, [&](const ImError* error) {
        EXPECT_EQ(error, nullptr);
        done = true;
    });
    EXPECT_FALSE(done);
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return done; }));
    EXPECT_FALSE(service.isLoggedIn());
    EXPECT_TRUE(service.currentLogin().isNil());
    EXPECT_EQ(service.boundPushToken(), token);

    login("anna", "pw");
    // A queued logout error makes the next logout fail and leaves both the login and the token in
    // place, even though unbinding was asked for.
    service.queueLogoutError({2001, "server down"});
    std::optional<ImError> failure;
    service.logoutAsync(true, [&](const ImError* error) { failure = error ? *error : ImError{-1, "no error"}; });
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code, 2001);
    EXPECT_TRUE(service.isLoggedIn());
    EXPECT_EQ(service.boundPushToken(), token);

    // No spin follows: with no queued error the logout and the unbinding take effect within the
    // call itself.
    service.logoutAsync(true, nullptr);  // an empty completion is allowed
    EXPECT_FALSE(service.isLoggedIn());
    EXPECT_EQ(service.boundPushToken(), Data{});
}

TEST_F(ScriptedImServiceTest, IncomingMessagesReachLiveListenersOnTheMainQueueWithFieldsFilledIn)
{
    // A manual clock makes the timestamp known: 1700000000.25 seconds becomes 1700000000250 in
    // timestampMs.
    Clock::setManual(1700000000.25);
    login("anna", "pw");
    auto listener = std::make_shared<RecordingListener>();
    service.addListener(listener);
    service.addListener(listener);  // a second add does not double the deliveries

    auto message = textMessage("corvel_customerservice", "hello");
    service.receiveMessage(message);
    EXPECT_TRUE(listener->received.empty()) << "deliveries run on the main queue, not inside the call";
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return !listener->received.empty(); }));
    // Draining the loop after the first delivery lets a duplicate delivery show up in the size
    // check below.
    RunLoop::main().runUntilIdle();
    // The system clock comes back before the assertions, since a failing ASSERT returns early.
    Clock::setSystem();

    ASSERT_EQ(listener->received.size(), 1u);
    EXPECT_TRUE(listener->onMainThread);
    const ImMessage& got = *listener->received[0];
    // The very object passed in is delivered, filled in place: a fresh id, the logged-in account
    // as receiver, the sender as conversation and the clock's time.
    EXPECT_EQ(listener->received[0], message);
    EXPECT_FALSE(got.id().empty());
    EXPECT_EQ(got.receiver(), "anna");
    EXPECT_EQ(got.conversationId(), "corvel_customerservice");
    EXPECT_EQ(got.timestampMs(), 1700000000250);
    ASSERT_EQ(got.bodies().size(), 1u);
    EXPECT_EQ(got.bodies()[0]->bodyType(), ImMessageBodyType::Text);
    EXPECT_EQ(static_cast<const ImTextBody&>(*got.bodies()[0]).text(), "hello");
}

TEST_F(ScriptedImServiceTest, DestroyedOrRemovedListenersAreNeverCalled)
{
    login("anna", "pw");
    auto destroyed = std::make_shared<RecordingListener>();
    auto removed = std::make_shared<RecordingListener>();
    auto removedByAnother = std::make_shared<RecordingListener>();
    auto remover = std::make_shared<RecordingListener>();
    auto keeper = std::make_shared<RecordingListener>();
    // The remover drops another listener during its own delivery; it is added before
    // removedByAnother, so the removal must hold for later listeners in the same round.
    remover->onReceive = [&] { service.removeListener(removedByAnother.get()); };
    for (const auto& listener : {destroyed, removed, remover, removedByAnother, keeper})
        service.addListener(listener);

    service.receiveMessage(textMessage("corvel_customerservice", "hi"));
    std::weak_ptr<RecordingListener> watch = destroyed;
    // Destroyed after the delivery was posted; watch expiring shows the service kept no strong
    // reference, and the delivery must skip it.
    destroyed.reset();  // goes between the post and the delivery
    ASSERT_TRUE(watch.expired());
    service.removeListener(removed.get());
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return keeper->received.size() == 1; }));
    RunLoop::main().runUntilIdle();

    EXPECT_TRUE(removed->received.empty());
    EXPECT_TRUE(removedByAnother->received.empty());
    // Removing someone else does not cancel the remover's own delivery.
    EXPECT_EQ(remover->received.size(), 1u);
}

TEST_F(ScriptedImServiceTest, MessagesSentWhileLoggedOutArriveAfterTheNextLogin)
{
    auto listener = std::make_shared<RecordingListener>();
    service.addListener(listener);
    service.receiveMessage(textMessage("corvel_customerservice", "first"));
    service.receiveMessage(textMessage("corvel_customerservice", "second"));
    // Nobody is logged in, so even with the loop drained the messages stay held.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(listener->received.empty());

    bool loggedIn = false;
    // The held messages are released only after the login's completion has run.
    listener->onReceive = [&] { EXPECT_TRUE(loggedIn) << "the login's completion comes first"; };
    service.loginAsync("anna", "pw", [&](const Value&, const ImError*) { loggedIn = true; });
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return listener->received.size() == 2; }));
    EXPECT_EQ(static_cast<const ImTextBody&>(*listener->received[0]->bodies()[0]).text(), "first");
    // Receiver is filled in at delivery with the account that logged in later, not at receipt.
    EXPECT_EQ(listener->received[1]->receiver(), "anna");
}

TEST_F(ScriptedImServiceTest, ResetDropsAnswersAndDeliveriesStillQueued)
{
    login("anna", "pw");
    auto listener = std::make_shared<RecordingListener>();
    service.addListener(listener);
    bool called = false;
    // Both this login answer and the message delivery are posted but not yet run when reset comes.
    service.loginAsync("anna", "pw", [&](const Value&, const ImError*) { called = true; });
    service.receiveMessage(textMessage("corvel_customerservice", "late"));

    service.reset();
    service.addListener(listener);
    RunLoop::main().runUntilIdle();

    EXPECT_FALSE(called);
    EXPECT_TRUE(listener->received.empty());
    EXPECT_FALSE(service.isLoggedIn());
    // Reset clears the call log too, so only the add after it is recorded.
    EXPECT_EQ(service.callNames(), std::vector<std::string>{"addListener"});
}

TEST_F(ScriptedImServiceTest, MessagesFromOtherThreadsAllArriveOnTheMainThreadInOrder)
{
    login("anna", "pw");
    auto listener = std::make_shared<RecordingListener>();
    service.addListener(listener);
    const int perThread = 50;
    std::vector<std::thread> senders;
    // Four threads each send 50 messages numbered from 0, with the thread number in the sender.
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                service.receiveMessage(textMessage("sender" + std::to_string(t), std::to_string(i)));
        });
    }
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return listener->received.size() == 4 * perThread; }));

    EXPECT_TRUE(listener->onMainThread);
    // Messages from different senders may interleave, but within each sender the numbers must
    // arrive as 0, 1, 2 and so on.
    std::map<std::string, int> nextFromSender;
    for (const auto& message : listener->received) {
        int number = std::stoi(static_cast<const ImTextBody&>(*message->bodies()[0]).text());
        EXPECT_EQ(number, nextFromSender[message->sender()]++) << "from " << message->sender();
    }
}

}  // namespace
