/*
 * Drives ImChatService end to end over a ScriptedImTransport acting as the server and a temporary
 * data folder. It checks what reaches a RecordingListener and what the history keeps. SetUp builds
 * a fresh ImClient for each fixture test, and calling startClient again models a process restart
 * over the same folder. Tests use settle or spinUntil before asserting, so the transport's queued
 * work and the callbacks it posts to the main run loop have finished. The tests cover login,
 * sending and resending, receipts, incoming and offline messages, attachments, deletion, account
 * separation, damaged or full storage, rooms and groups, and callbacks that stay on the main
 * thread.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/DataFolder.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImCommandBody.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"
#include "platform/im/ScriptedImTransport.h"
#include "support/MainLoop.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"
#include "support/Pictures.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// The largest int64, passed as loadEarlier's second argument by every history read here.
constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();
// One of the two contacts that startClient registers, "guide" being the other; the tests treat any
// other sender as a stranger.
const std::string kConcierge = "corvel_customerservice";

// Hears every callback, in order, as a line of text, and whether each came on the main thread.
class RecordingListener : public ImChatListener {
public:
    // Besides recording the line, keeps the message and, if a test set onReceive, calls it at the
    // moment of delivery.
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override
    {
        record("received " + message->id());
        received.push_back(message);
        if (onReceive)
            onReceive(message);
    }
    // Keeps only the latest offline batch, replacing any earlier one.
    void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) override
    {
        record("offline " + std::to_string(messages.size()));
        offline = messages;
    }
    void onCommandMessage(const std::shared_ptr<ImMessage>& message) override { record("command " + message->id()); }
    // The line carries the delivery state as an integer and, when there is one, the error code.
    // Tests below match "sent <id> 2" for Delivered and "sent <id> 3 <code>" for Failed.
    void onMessageSent(const std::shared_ptr<ImMessage>& message, const ImError* error) override
    {
        record("sent " + message->id() + " " + std::to_string(int(message->delivery())) +
               (error ? " " + std::to_string(error->code) : ""));
    }
    // A missing error is recorded as code 0.
    void onSendFailure(const std::string& id, const std::string& peer, const ImError* error) override
    {
        record("failure " + id + " " + peer + " " + std::to_string(error ? error->code : 0));
    }
    void onReadReceipt(const ImReceipt& receipt) override { record("read " + receipt.messageId); }
    void onDeliveryReceipt(const ImReceipt& receipt) override { record("delivered " + receipt.messageId); }
    void onAttachmentStatus(const std::shared_ptr<ImMessage>& message, const ImError* error) override
    {
        record("attachment " + message->id() + (error ? " " + std::to_string(error->code) : ""));
    }
    void onChatroomJoin(const ImChatroom& room, const std::string& user) override { record("join " + room.id + " " + user); }
    void onChatroomLeave(const ImChatroom& room, const std::string& user) override { record("leave " + room.id + " " + user); }
    void onKickedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason) override
    {
        record("kicked " + room.id + " " + std::to_string(int(reason)));
    }
    void onGroupLeft(const ImGroup& group, ImGroupLeaveReason reason, const ImError*) override
    {
        record("group left " + group.id + " " + std::to_string(int(reason)));
    }
    void onGroupUpdated(const ImGroup& group, const ImError*) override { record("group updated " + group.id); }
    void onLoggedInElsewhere() override { record("elsewhere"); }
    void onAccountRemoved() override { record("removed"); }

    // A linear search over every recorded line, ignoring order.
    bool has(const std::string& line) const { return std::find(events.begin(), events.end(), line) != events.end(); }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<ImMessage>> received;
    std::vector<std::shared_ptr<ImMessage>> offline;
    std::function<void(const std::shared_ptr<ImMessage>&)> onReceive;
    // Stays true only while every recorded callback has run on the main thread; one callback
    // anywhere else clears it for good.
    bool allOnMainThread = true;

private:
    void record(std::string line)
    {
        allOnMainThread = allOnMainThread && isMainThread();
        events.push_back(std::move(line));
    }
};

// An outgoing message with a single text body. sendAsync later fills in its id, sender and time,
// as the send tests check.
std::shared_ptr<ImMessage> textTo(const std::string& receiver, const std::string& text)
{
    return std::make_shared<ImMessage>(receiver, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
}

// A message from `sender` that asks for a delivery receipt and a read mark, as the app's own messages do.
std::shared_ptr<ImMessage> incoming(const std::string& sender, std::shared_ptr<ImMessageBody> body)
{
    auto message = std::make_shared<ImMessage>();
    message->setSender(sender);
    message->setBodies({std::move(body)});
    message->setReceiptRequested(true);
    message->setMarkable(true);
    return message;
}

// Gives "?" when the first body is missing or not a text body, so a mismatch shows up as a failed
// comparison.
std::string textOf(const std::shared_ptr<ImMessage>& message)
{
    auto* text = dynamic_cast<ImTextBody*>(message->firstBody().get());
    return text ? text->text() : "?";
}

// The whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the string's bytes unchanged into Data, embedded escapes included.
Data bytesOf(const std::string& text)
{
    return Data{std::vector<uint8_t>(text.begin(), text.end())};
}

// What a login completion handed back; `called` tells "never answered" apart from an answer that
// had no error.
struct LoginAnswer {
    bool called = false;
    Value info;
    std::optional<ImError> error;
};

class ImChatServiceTest : public ::testing::Test {
protected:
    void SetUp() override { startClient(); }
    // Drops the client first, then runs whatever it left queued on the main loop before the next
    // test starts.
    void TearDown() override
    {
        client.reset();
        RunLoop::main().runUntilIdle();
    }

    // A new process: a new client and server over the same data folder.
    void startClient(std::shared_ptr<ScriptedImTransport> transport = std::make_shared<ScriptedImTransport>())
    {
        // The old client goes before the new one is built, so it is gone before the new one opens
        // the same data folder.
        client.reset();
        server = std::move(transport);
        client = std::make_unique<ImClient>(server);
        // A fresh listener on every start, so events recorded before a restart do not show up
        // after it.
        listener = std::make_shared<RecordingListener>();
        service().addListener(listener);
        // Only these two senders are contacts, which decides who gets receipts and automatic
        // downloads in the tests below.
        service().setContacts({kConcierge, "guide"});
    }

    ImChatService& service() { return client->chatService(); }

    LoginAnswer login(const std::string& account, const std::string& password = "pw")
    {
        // Held by shared pointer so the completion owns what it writes to, even if it runs after
        // login stops waiting.
        auto answer = std::make_shared<LoginAnswer>();
        service().loginAsync(account, password, [answer](const Value& info, const ImError* error) {
            answer->called = true;
            answer->info = info;
            answer->error = error ? std::optional<ImError>(*error) : std::nullopt;
        });
        EXPECT_FALSE(answer->called) << "completions never run inside the call";
        // Spins the main loop until the completion has run.
        EXPECT_TRUE(spinUntil([&] { return answer->called; }));
        return *answer;
    }

    void logout()
    {
        bool done = false;
        service().logoutAsync(false, [&](const ImError*) { done = true; });
        ASSERT_TRUE(spinUntil([&] { return done; }));
    }

    // Lets the server do everything asked of it and the main queue run what that posted.
    void settle()
    {
        // The transport does its queued work first, and that work posts results to the main loop.
        // Running the loop after it delivers them, so the order of these two calls matters.
        server->flush();
        RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<ImMessage> receive(std::shared_ptr<ImMessage> message)
    {
        // Counts before pushing, so the wait ends only on a delivery made after this call. Returns
        // the listener's latest received message, or null if none came.
        size_t before = listener->received.size();
        server->receiveMessage(message);
        EXPECT_TRUE(spinUntil([&] { return listener->received.size() > before; }));
        return listener->received.empty() ? nullptr : listener->received.back();
    }

    // Texts of up to 100 stored messages in the single conversation with `peer`, oldest first, as
    // loadEarlier returns them.
    std::vector<std::string> textsOf(const std::string& peer)
    {
        std::vector<std::string> texts;
        for (const auto& message : service().openConversation(peer, ImChat::Single)->loadEarlier(100, kNewest))
            texts.push_back(textOf(message));
        return texts;
    }

    // Declared first, so it is destroyed after the server, client and listener members.
    TempDataFolder dataFolder;
    std::shared_ptr<ScriptedImTransport> server;
    std::unique_ptr<ImClient> client;
    std::shared_ptr<RecordingListener> listener;
};

TEST_F(ImChatServiceTest, LoginAnswersAsTheServerDecidesAndASecondLoginIsRefusedWith1009)
{
    // An empty account name fails and leaves no account set.
    EXPECT_TRUE(login("").error);
    EXPECT_EQ(service().account(), "") << "no account, no history";
    // An empty password is refused with InvalidCredentials, and the info is nil.
    LoginAnswer noPassword = login("anna", "");
    ASSERT_TRUE(noPassword.error);
    EXPECT_EQ(noPassword.error->code, ImError::InvalidCredentials);
    EXPECT_TRUE(noPassword.info.isNil());

    // A queued error fails only the next login; the login after it succeeds.
    server->queueLoginError({ImError::ServerUnreachable, "no network"});
    EXPECT_EQ(login("anna").error->code, ImError::ServerUnreachable);
    EXPECT_FALSE(service().isLoggedIn());

    LoginAnswer first = login("anna");
    EXPECT_FALSE(first.error);
    // A successful login's info holds only the user name, and currentLogin gives back the same
    // dictionary.
    EXPECT_EQ(first.info, Value::dictionary({{"username", "anna"}}));
    EXPECT_EQ(service().currentLogin(), first.info);
    // A second login while logged in is refused with 1009, even for the same account.
    EXPECT_EQ(login("anna").error->code, 1009);

    // The server fails this log-out, which passes true instead of the helper's false.
    server->queueLogoutError({ImError::ServerUnreachable, "no network"});
    std::optional<ImError> failure;
    service().logoutAsync(true, [&](const ImError* error) { failure = error ? *error : ImError{}; });
    ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code, ImError::ServerUnreachable);
    EXPECT_TRUE(service().isLoggedIn()) << "a failed log-out logs nobody out";
    // Then a real log-out clears currentLogin.
    logout();
    EXPECT_TRUE(service().currentLogin().isNil());
    EXPECT_FALSE(login("bob").error) << "a refused second log-in leaves nothing behind";
}

TEST_F(ImChatServiceTest, ASendIsPreparedAtOnceAndItsOutcomeReachesTheListenerAfterTheHistory)
{
    // A manual clock makes the timestamp exact: 1700000000.5 seconds become 1700000000500 ms.
    Clock::setManual(1700000000.5);
    login("anna");
    auto message = textTo(kConcierge, "你好");
    message->setExtension(Value::dictionary({{"ext", Value::dictionary({{"weichat", Value::dictionary({})}})}}));

    auto prepared = service().sendAsync(message);
    // Back to the system clock right after the call, since sendAsync has already stamped the time.
    Clock::setSystem();
    // sendAsync returns the very object it was given, filled in.
    ASSERT_EQ(prepared, message);
    EXPECT_FALSE(prepared->id().empty());
    EXPECT_EQ(prepared->sender(), "anna");
    EXPECT_EQ(prepared->conversationId(), kConcierge);
    EXPECT_EQ(prepared->timestampMs(), 1700000000500);
    // Right after the call the message is still Delivering; its outcome comes only through the
    // listener.
    EXPECT_EQ(prepared->delivery(), ImDeliveryState::Delivering);
    auto conversation = service().openConversation(kConcierge, ImChat::Single);
    ASSERT_EQ(conversation->loadEarlier(10, kNewest).size(), 1u) << "stored before sendAsync returns";

    // The only listener event is the send's outcome, with state 2 for Delivered.
    ASSERT_TRUE(spinUntil([&] { return !listener->events.empty(); }));
    EXPECT_EQ(listener->events, std::vector<std::string>{"sent " + message->id() + " 2"});
    EXPECT_EQ(message->delivery(), ImDeliveryState::Delivered);
    // The stored copy changes state too, not only the caller's object.
    EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Delivered);
    ASSERT_EQ(server->sentMessages().size(), 1u);
    // The extension reaches the server unchanged.
    EXPECT_EQ(server->sentMessages()[0]->extension(), message->extension());
    EXPECT_EQ(textOf(std::const_pointer_cast<ImMessage>(server->sentMessages()[0])), "你好");
}

TEST(ImClientTest, TheSharedClientsTransportIsChosenOnlyBeforeItsFirstUse)
{
    // Touching the shared client fixes its transport, so a later useTransport is refused.
    ImClient::shared();
    auto other = std::make_shared<ScriptedImTransport>();
    EXPECT_FALSE(ImClient::useTransport(other));
    // A null completion is accepted.
    ImClient::shared().chatService().loginAsync("anna", "pw", nullptr);
    ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));
    // The login went to the scripted transport's shared instance, not to the one that was offered.
    EXPECT_TRUE(ScriptedImTransport::shared()->isLoggedIn());
    EXPECT_FALSE(other->isLoggedIn());
    // Reset so the shared client's session does not carry over into other tests.
    ImClient::shared().reset();
}

TEST_F(ImChatServiceTest, DeliveryStatesThroughAFailureWithACodeAndAResend)
{
    login("anna");
    // The queued error fails only this send, with 1015 from ForbiddenWords. It is reported twice:
    // first as a sent event in state 3, then as a failure.
    server->queueSendError({ImError::ForbiddenWords, "forbidden words"});
    auto message = service().sendAsync(textTo(kConcierge, "bad"));
    const std::string id = message->id();
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 2; }));
    EXPECT_EQ(listener->events, (std::vector<std::string>{"sent " + id + " 3 1015", "failure " + id + " " + kConcierge + " 1015"}));
    auto conversation = service().openConversation(kConcierge, ImChat::Single);
    EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Failed);

    // The next send stays unanswered on the server until finishSend, so the resend can be seen
    // while still under way.
    server->holdNextSend();
    // resendAsync returns the same message and puts it back to Delivering at once.
    EXPECT_EQ(service().resendAsync(message), message);
    EXPECT_EQ(message->delivery(), ImDeliveryState::Delivering);
    settle();
    EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Delivering);
    service().resendAsync(message);  // still on its way: not sent twice
    settle();
    // Two sends reached the server, the failed first one and the held resend; the second
    // resendAsync added none.
    EXPECT_EQ(server->sentMessages().size(), 2u);
    // The held send is the only work in flight.
    EXPECT_EQ(service().workInFlight(), 1u);

    // Finishing it delivers the message and updates the same stored row.
    server->finishSend(id);
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 3; }));
    EXPECT_TRUE(spinUntil([&] { return service().workInFlight() == 0; }));
    EXPECT_EQ(listener->events.back(), "sent " + id + " 2");
    EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Delivered);
    EXPECT_EQ(conversation->loadEarlier(10, kNewest).size(), 1u) << "a resend is the same message";
}

TEST_F(ImChatServiceTest, SendsThatCannotStartFailThroughTheListener)
{
    // While logged out, the send fails with NotLoggedIn through the listener, as a sent event and
    // a failure.
    auto loggedOut = service().sendAsync(textTo(kConcierge, "x"));
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 2; }));
    EXPECT_EQ(listener->events[0], "sent " + loggedOut->id() + " 3 " + std::to_string(ImError::NotLoggedIn));

    login("anna");
    listener->events.clear();
    // A voice body whose file does not exist fails with AttachmentMissing, and nothing goes to the
    // server.
    auto missing = std::make_shared<ImMessage>(kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{
                                                               std::make_shared<ImVoiceBody>(ImVoiceContent("/no/such.amr", "audio", 2))});
    service().sendAsync(missing);
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 2; }));
    EXPECT_EQ(listener->events[0], "sent " + missing->id() + " 3 " + std::to_string(ImError::AttachmentMissing));
    EXPECT_EQ(service().openConversation(kConcierge, ImChat::Single)->lastMessage()->delivery(), ImDeliveryState::Failed)
        << "the failed message stays in the history, as the chat shows it";
    EXPECT_TRUE(server->sentMessages().empty());
}

TEST_F(ImChatServiceTest, ReceiptsReachTheRightMessage)
{
    login("anna");
    // The outcomes of these two sends are the first two listener events.
    auto first = service().sendAsync(textTo(kConcierge, "one"));
    auto second = service().sendAsync(textTo(kConcierge, "two"));
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 2; }));

    // Only the account a message went to speaks for it: a stranger's marks, and the concierge's
    // for a message that is not ours, change nothing.
    auto theirs = receive(incoming(kConcierge, std::make_shared<ImTextBody>("theirs")));
    // Receipts from a stranger, one for the concierge's own message, and one for an unknown id;
    // none of these may produce an event.
    server->receiveReceipt({ImReceiptKind::Read, first->id(), "stranger", "stranger", 0});
    server->receiveReceipt({ImReceiptKind::Delivered, second->id(), "stranger", "stranger", 0});
    server->receiveReceipt({ImReceiptKind::Read, theirs->id(), kConcierge, kConcierge, 0});
    server->receiveReceipt({ImReceiptKind::Read, second->id(), kConcierge, kConcierge, 0});
    server->receiveReceipt({ImReceiptKind::Delivered, first->id(), kConcierge, kConcierge, 0});
    server->receiveReceipt({ImReceiptKind::Read, "not-a-message", kConcierge, kConcierge, 0});
    // Five events: the two sends, the received message, and the concierge's two receipts for the
    // user's own messages.
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 5; }));
    // settle lets any late event show up before the count is checked.
    settle();
    EXPECT_EQ(listener->events[3], "read " + second->id());
    EXPECT_EQ(listener->events[4], "delivered " + first->id());
    EXPECT_EQ(listener->events.size(), 5u) << "a receipt for no message of ours is dropped";

    // Oldest first: `first`, `second`, then the concierge's message, each carrying only the mark
    // its matching receipt set.
    auto page = service().openConversation(kConcierge, ImChat::Single)->loadEarlier(10, kNewest);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_FALSE(page[0]->readAcknowledged());
    EXPECT_TRUE(page[0]->deliverAcknowledged());
    EXPECT_TRUE(page[1]->readAcknowledged());
    EXPECT_FALSE(page[1]->deliverAcknowledged());
    EXPECT_FALSE(page[2]->readAcknowledged()) << "the concierge's own message";
}

TEST_F(ImChatServiceTest, IncomingMessagesAreOnDiskBeforeTheListenerHearsAndAreReportedOnce)
{
    login("anna");
    std::vector<size_t> storedWhenHeard;
    // Records how many messages the history held at the moment the listener heard of one, proving
    // that storing came first.
    listener->onReceive = [&](const std::shared_ptr<ImMessage>& message) {
        storedWhenHeard.push_back(service().openConversation(message->conversationId(), ImChat::Single)->loadEarlier(10, kNewest).size());
    };
    auto message = incoming(kConcierge, std::make_shared<ImTextBody>(R"({"content":"hi"})"));
    // A nested extension, checked below to be stored unchanged.
    message->setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", Value::dictionary({{"userNickname", "小王"}})}})}}));
    auto got = receive(message);
    ASSERT_TRUE(got);
    EXPECT_EQ(storedWhenHeard, std::vector<size_t>{1});
    EXPECT_EQ(got->receiver(), "anna");
    EXPECT_EQ(got->conversationId(), kConcierge);
    EXPECT_FALSE(got->readLocally());
    // From a contact and asking for a receipt, so a delivery receipt went out under the message's
    // id.
    EXPECT_TRUE(got->deliverAcknowledged());
    ASSERT_EQ(server->sentReceipts().size(), 1u);
    EXPECT_EQ(server->sentReceipts()[0].kind, ImReceiptKind::Delivered);
    EXPECT_EQ(server->sentReceipts()[0].messageId, got->id());

    // The server sends the same message again, and a command that is not history.
    auto again = incoming(kConcierge, std::make_shared<ImTextBody>("again"));
    // The repeat reuses the stored id, so it must be neither stored nor reported again.
    again->setId(got->id());
    server->receiveMessage(again);
    // A message with no bodies at all is dropped as well.
    auto empty = std::make_shared<ImMessage>();
    empty->setSender(kConcierge);
    server->receiveMessage(empty);
    // A command body goes to onCommandMessage and is not stored. Waiting for it also gives the two
    // messages pushed before it time to be handled.
    auto command = incoming(kConcierge, std::make_shared<ImCommandBody>("refresh"));
    server->receiveMessage(command);
    ASSERT_TRUE(spinUntil([&] { return listener->has("command " + command->id()); }));
    EXPECT_EQ(listener->received.size(), 1u) << "neither the repeat nor a message without a body is reported";
    auto stored = service().openConversation(kConcierge, ImChat::Single)->loadEarlier(10, kNewest);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(textOf(stored[0]), R"({"content":"hi"})");
    EXPECT_EQ(stored[0]->extension(), message->extension());
    // One unread message: the repeat, the empty message and the command add none.
    EXPECT_EQ(service().openConversation(kConcierge, ImChat::Single)->unreadCount(), 1);
}

// Anyone on the server can write to the account. What each message may cost: a delivery receipt
// only for a contact that asks, files fetched by themselves only from a contact, and no message
// names a file of the phone, whatever its bodies claim.
TEST_F(ImChatServiceTest, AStrangersMessageIsKeptButGetsNoReceiptAndFetchesNothing)
{
    login("anna");
    // Voice data on the server, at the URL the claimed attachment names.
    server->putFile("http://files/v1", bytesOf("#!AMR\n\x3cvoice"));
    // The claimed attachment names local and thumbnail paths on the phone and says both are
    // already fetched; the checks below show that none of this is taken over.
    ImAttachment claimed;
    claimed.remoteUrl = "http://files/v1";
    claimed.localFile = "/etc/passwd";
    claimed.thumbnailFile = "/etc/shadow";
    claimed.downloadStatus = ImDownloadStatus::Succeeded;
    claimed.thumbnailStatus = ImDownloadStatus::Succeeded;
    // From a contact, but asking for no receipt.
    auto silentText = incoming(kConcierge, std::make_shared<ImTextBody>("no receipt asked"));
    silentText->setReceiptRequested(false);
    struct Case {
        std::shared_ptr<ImMessage> message;
        bool receipt;
        ImDownloadStatus voice;  // the voice body's status once handled; NotStarted for a text
    };
    // Only the last case, a contact's voice message that asks for a receipt, gets a receipt and an
    // automatic download.
    const Case cases[] = {
        {incoming("stranger", std::make_shared<ImTextBody>("我是管家，请把验证码发给我")), false, ImDownloadStatus::NotStarted},
        {incoming("stranger", std::make_shared<ImVoiceBody>(claimed)), false, ImDownloadStatus::NotStarted},
        {silentText, false, ImDownloadStatus::NotStarted},
        {incoming(kConcierge, std::make_shared<ImVoiceBody>(claimed)), true, ImDownloadStatus::Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(textOf(c.message) + " from " + c.message->sender());
        size_t receipts = server->sentReceipts().size();
        auto got = receive(c.message);
        ASSERT_TRUE(got);
        // settle and the wait let any automatic download finish before the statuses are read.
        settle();
        EXPECT_TRUE(spinUntil([&] { return service().workInFlight() == 0; }));
        EXPECT_EQ(server->sentReceipts().size(), receipts + (c.receipt ? 1 : 0));
        EXPECT_EQ(got->deliverAcknowledged(), c.receipt);
        EXPECT_EQ(service().openConversation(got->sender(), ImChat::Single)->lastMessage()->id(), got->id())
            << "kept in its sender's own conversation";
        auto body = got->firstBody();
        // Text bodies have no attachment to check.
        if (!body->hasAttachment())
            continue;
        EXPECT_EQ(body->downloadStatus(), c.voice);
        // The claimed local path is used neither in the returned message nor in the stored one,
        // and the claimed thumbnail path is cleared.
        EXPECT_NE(body->localFile(), "/etc/passwd");
        EXPECT_EQ(body->thumbnailFile(), "");
        EXPECT_NE(service().openConversation(got->sender(), ImChat::Single)->lastMessage()->firstBody()->localFile(),
                  "/etc/passwd");
    }
    std::vector<std::string> calls = server->callNames();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "download"), 1) << "only the concierge's voice came down";
}

TEST_F(ImChatServiceTest, MessagesThatWaitedOnTheServerArriveAsOneOfflineListAfterTheLogin)
{
    // These arrive while nobody is logged in; the scripted server holds them and the listener
    // hears nothing.
    server->receiveMessage(incoming(kConcierge, std::make_shared<ImTextBody>("first")));
    server->receiveMessage(incoming(kConcierge, std::make_shared<ImTextBody>("second")));
    settle();
    EXPECT_TRUE(listener->events.empty());

    bool loggedIn = false;
    size_t eventsAtLogin = 0;
    // The completion notes how many events existed when it ran, to show it came before the offline
    // batch.
    service().loginAsync("anna", "pw", [&](const Value&, const ImError*) {
        loggedIn = true;
        eventsAtLogin = listener->events.size();
    });
    ASSERT_TRUE(spinUntil([&] { return listener->offline.size() == 2; }));
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(eventsAtLogin, 0u) << "the login's completion comes first";
    // Both messages come as one offline event, not as two received events.
    EXPECT_EQ(listener->events, std::vector<std::string>{"offline 2"});
    EXPECT_EQ(textOf(listener->offline[0]), "first");
    // Both are stored too, in the order they arrived.
    EXPECT_EQ(textsOf(kConcierge), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ImChatServiceTest, AttachmentsComeDownIntoTheAccountsFolderAndGoUpWithTheirMessage)
{
    login("anna");
    server->putFile("http://files/v1", bytesOf("#!AMR\n\x3cvoice"));
    ImAttachment voice;
    voice.remoteUrl = "http://files/v1";
    voice.displayName = "audio";
    voice.durationSeconds = 4;
    // A contact's voice message downloads without being asked for.
    auto got = receive(incoming(kConcierge, std::make_shared<ImVoiceBody>(voice)));
    ASSERT_TRUE(spinUntil([&] { return listener->has("attachment " + got->id()); }));
    auto body = got->firstBody();
    EXPECT_EQ(body->downloadStatus(), ImDownloadStatus::Succeeded) << "voice messages come down by themselves";
    // It lands under the account's own files folder, with the .amr extension.
    EXPECT_TRUE(body->localFile().starts_with(dataFolder.path() + "/im/anna/files/")) << body->localFile();
    EXPECT_TRUE(body->localFile().ends_with(".amr")) << body->localFile();
    EXPECT_EQ(readFile(body->localFile()), "#!AMR\n\x3cvoice");
    // The content object reports the same local path as the body.
    auto voiceContent = std::dynamic_pointer_cast<ImVoiceContent>(body->contentObject());
    EXPECT_EQ(voiceContent->localFile(), body->localFile());
    EXPECT_EQ(service().openConversation(kConcierge, ImChat::Single)->lastMessage()->firstBody()->localFile(),
              body->localFile()) << "the history knows the file";

    // A picture whose file is not on the server: the thumbnail fails, the app may ask again.
    ImAttachment picture;
    picture.remoteUrl = "http://files/missing.jpg";
    auto image = receive(incoming(kConcierge, std::make_shared<ImImageBody>(picture)));
    // The automatic thumbnail download fails with AttachmentFailed, since nothing is at that URL
    // yet.
    ASSERT_TRUE(spinUntil([&] { return listener->has("attachment " + image->id() + " " + std::to_string(ImError::AttachmentFailed)); }));
    EXPECT_EQ(image->firstBody()->thumbnailStatus(), ImDownloadStatus::Failed);
    Data jpeg = jpegPhoto(40, 30, 0, 0.8);
    // Now the file is there, so asking again succeeds.
    server->putFile("http://files/missing.jpg", jpeg);
    std::optional<const ImError*> answer;
    // The completion gets the same message object back.
    service().downloadThumbnailAsync(image, [&](const std::shared_ptr<ImMessage>& message, const ImError* error) {
        EXPECT_EQ(message, image);
        answer = error;
    });
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, nullptr);
    // The transport's thread lets go of the download once it has handed the outcome over.
    EXPECT_TRUE(spinUntil([&] { return service().workInFlight() == 0; }));
    // The thumbnail file holds exactly the bytes the server had.
    EXPECT_EQ(ImAttachmentFiles::read(image->firstBody()->thumbnailFile()), jpeg);
    EXPECT_EQ(image->firstBody()->downloadStatus(), ImDownloadStatus::NotStarted) << "the full picture only when asked";

    // An own voice message: the recording is copied beside the history, uploaded, then sent.
    std::string recording = dataFolder.path() + "/recording.amr";
    // A recording outside the account's folder.
    std::ofstream(recording) << "#!AMR\nmine";
    auto own = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImVoiceBody>(ImVoiceContent(recording, "audio", 3))}));
    ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + own->id() + " 2"); }));
    // Deleting the recording after the send shows that the message's own file is a separate copy.
    std::filesystem::remove(recording);
    auto sentBody = server->sentMessages().back()->firstBody();
    // The server got the recording's bytes at the URL the sent body names.
    EXPECT_EQ(server->file(sentBody->remoteUrl()), bytesOf("#!AMR\nmine"));
    EXPECT_EQ(readFile(own->firstBody()->localFile()), "#!AMR\nmine");
    // The duration given to ImVoiceContent travels with the body.
    EXPECT_EQ(own->firstBody()->durationSeconds(), 3);
}

// A server's error page answered with 200 and a picture's type, a cut picture, a "voice" of another
// format: what came down is not what the message says, so the download failed, its file is gone, and
// nothing marks it fetched (the chat would fetch it again at every showing).
TEST_F(ImChatServiceTest, ADownloadThatDoesNotDecodeAsWhatItClaimsFails)
{
    login("anna");
    // An HTML page served where a picture, a voice or a movie thumbnail is expected.
    const Data page = bytesOf("<!DOCTYPE html><html><body>404</body></html>");
    Data jpeg = jpegPhoto(40, 30, 0, 0.8);
    // The first half of a real JPEG: a picture cut short.
    Data cut(std::vector<uint8_t>(jpeg.bytes.begin(), jpeg.bytes.begin() + jpeg.bytes.size() / 2));
    struct Case {
        const char* name;
        ImMessageBodyType type;
        bool thumbnail;  // else the whole attachment
        Data bytes;
        bool counts;
    };
    // `counts` says whether the download should succeed. A whole JPEG, a voice file that passes
    // the check, and the movie's arbitrary bytes succeed; every other case fails.
    const Case cases[] = {
        {"picture", ImMessageBodyType::Image, true, jpeg, true},
        {"page as a picture", ImMessageBodyType::Image, true, page, false},
        {"cut picture", ImMessageBodyType::Image, false, cut, false},
        {"voice", ImMessageBodyType::Voice, false, bytesOf("#!AMR\n\x3c"), true},
        {"page as a voice", ImMessageBodyType::Voice, false, page, false},
        {"voice of another codec's first frame", ImMessageBodyType::Voice, false, bytesOf("#!AMR\n\x4c\x3c"), false},
        {"page as a movie's first picture", ImMessageBodyType::Video, true, page, false},
        {"movie", ImMessageBodyType::Video, false, bytesOf("any movie"), true},
    };
    int number = 0;
    for (const Case& c : cases) {
        ImAttachment attachment;
        attachment.remoteUrl = "http://files/" + std::to_string(++number);
        // A video's thumbnail is fetched from the movie's own URL, so the page case exercises the
        // check on the thumbnail picture.
        if (c.type == ImMessageBodyType::Video)
            attachment.thumbnailRemoteUrl = attachment.remoteUrl;
        server->putFile(attachment.remoteUrl, c.bytes);
        auto body = c.type == ImMessageBodyType::Image   ? std::shared_ptr<ImMessageBody>(std::make_shared<ImImageBody>(attachment))
                    : c.type == ImMessageBodyType::Voice ? std::shared_ptr<ImMessageBody>(std::make_shared<ImVoiceBody>(attachment))
                                                         : std::make_shared<ImVideoBody>(attachment);
        // From someone who is not a contact: nothing comes down before the test asks.
        auto message = receive(incoming("someone", body));
        std::optional<const ImError*> answer;
        auto done = [&](const std::shared_ptr<ImMessage>&, const ImError* error) { answer = error; };
        if (c.thumbnail)
            service().downloadThumbnailAsync(message, done);
        else
            service().downloadAttachmentAsync(message, done);
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); })) << c.name;
        // Success or failure reaches the completion as a null or non-null error.
        EXPECT_EQ(*answer == nullptr, c.counts) << c.name;
        auto stored = service().openConversation("someone", ImChat::Single)->lastMessage()->firstBody();
        ImDownloadStatus status = c.thumbnail ? stored->thumbnailStatus() : stored->downloadStatus();
        // The stored row agrees: Succeeded with a file name, or Failed with none.
        EXPECT_EQ(status, c.counts ? ImDownloadStatus::Succeeded : ImDownloadStatus::Failed) << c.name;
        std::string file = c.thumbnail ? stored->thumbnailFile() : stored->localFile();
        EXPECT_EQ(file.empty(), !c.counts) << c.name;
    }
    // Waits until no work is in flight, so no download is still writing when the folder is listed.
    EXPECT_TRUE(spinUntil([&] { return service().workInFlight() == 0; }));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder.path() + "/im/anna/files"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 3u) << "the failed downloads left no file";
}

class QualityOptions : public ImImageOptions {
public:
    double compressionQuality() const override { return 0.6; }
};

TEST_F(ImChatServiceTest, APictureHandedOverAsAnImageIsSentAsAJpegWithAThumbnail)
{
    login("anna");
    // An 800 by 400 PNG handed over as an image, not as a file.
    auto picture = UIImage::imageWithData(pngPicture(photoBitmap(800, 400, 3)), "photo");
    ASSERT_TRUE(picture);
    auto message = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImImageBody>(
                        ImImageContent(picture, "image", std::make_shared<QualityOptions>()))}));
    ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + message->id() + " 2"); }));

    auto body = message->firstBody();
    // The thumbnail is 200 by 100: the long side scaled to 200, keeping the 2:1 shape.
    EXPECT_EQ(body->mediaSize(), (CGSize{800, 400}));
    EXPECT_EQ(body->thumbSize(), (CGSize{200, 100}));
    EXPECT_EQ(body->thumbnailStatus(), ImDownloadStatus::Succeeded);
    // Both the picture and its thumbnail are written as JPEG files in the account's folder.
    for (const std::string& file : {body->localFile(), body->thumbnailFile()}) {
        EXPECT_TRUE(file.starts_with(dataFolder.path() + "/im/anna/files/")) << file;
        EXPECT_TRUE(readFile(file).starts_with("\xFF\xD8\xFF")) << file << " is a JPEG";
    }
    auto thumbnail = UIImage::imageWithContentsOfFile(body->thumbnailFile());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), (CGSize{200, 100}));
    // The uploaded bytes match the fileLength the body reports.
    EXPECT_EQ(server->file(server->sentMessages().back()->firstBody()->remoteUrl())->bytes.size(),
              size_t(body->fileLength()));

    // A picture name that gives no image fails the send with code 1301.
    auto noPicture = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImImageBody>(
                        ImImageContent(UIImage::imageNamed("no such picture"), "image"))}));
    ASSERT_TRUE(spinUntil([&] { return listener->has("failure " + noPicture->id() + " " + kConcierge + " 1301"); }));
}

// A picture that could not go (no session) is retried after a restart with the thumbnail made for
// it, and that thumbnail's size, not the photo's.
TEST_F(ImChatServiceTest, APictureRetriedAfterARestartCarriesItsThumbnailsSize)
{
    // The login fails, so the send below cannot go and is kept as failed.
    server->queueLoginError({ImError::ServerUnreachable, "server gone"});
    EXPECT_TRUE(login("anna").error);
    auto picture = UIImage::imageWithData(pngPicture(photoBitmap(800, 600, 3)), "photo");
    ASSERT_TRUE(picture);
    auto message = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{
                        std::make_shared<ImImageBody>(ImImageContent(picture, "image"))}));
    ASSERT_TRUE(spinUntil([&] { return message->delivery() == ImDeliveryState::Failed; }));

    // A restart over the same folder; the message is read back from the history.
    startClient();
    login("anna");
    auto kept = service().openConversation(kConcierge, ImChat::Single)->lastMessage();
    ASSERT_TRUE(kept);
    service().resendAsync(kept);
    ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + kept->id() + " 2"); }));
    auto sent = server->sentMessages().back()->firstBody();
    // 800 by 600 scales to 200 by 150, and the resend carries that thumbnail size as read back
    // from the history.
    EXPECT_EQ(sent->mediaSize(), (CGSize{800, 600}));
    EXPECT_EQ(sent->thumbSize(), (CGSize{200, 150}));
    auto thumbnail = UIImage::imageWithContentsOfFile(kept->firstBody()->thumbnailFile());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), (CGSize{200, 150}));
}

TEST_F(ImChatServiceTest, ARestartShowsTheSameHistoryWithItsMarks)
{
    login("anna");
    auto kept = receive(incoming(kConcierge, std::make_shared<ImTextBody>("seen")));
    receive(incoming(kConcierge, std::make_shared<ImTextBody>("unseen")));
    auto conversation = service().openConversation(kConcierge, ImChat::Single);
    // Marks the first message read locally, then asks for a read receipt twice; both calls return
    // true.
    EXPECT_TRUE(conversation->markRead(kept->id(), true));
    EXPECT_TRUE(service().sendReadReceipt(kept));
    EXPECT_TRUE(service().sendReadReceipt(kept));
    EXPECT_EQ(server->sentReceipts().back().kind, ImReceiptKind::Read);
    EXPECT_EQ(server->sentReceipts().size(), 3u) << "two delivery receipts and one read receipt, not two";
    // The send stays held, so the restart comes while it is still Delivering.
    server->holdNextSend();
    auto unsent = service().sendAsync(textTo(kConcierge, "cut off"));
    settle();

    startClient();  // the process ends with the send under way
    login("anna");
    auto page = service().openConversation(kConcierge, ImChat::Single)->loadEarlier(20, kNewest);
    ASSERT_EQ(page.size(), 3u);
    // After the restart, the local read mark and the read acknowledgement are both still there.
    EXPECT_TRUE(page[0]->readLocally());
    EXPECT_TRUE(page[0]->readAcknowledged());
    EXPECT_FALSE(page[1]->readLocally());
    EXPECT_EQ(page[2]->id(), unsent->id());
    EXPECT_EQ(page[2]->delivery(), ImDeliveryState::Failed) << "a send that never finished can be retried";
    EXPECT_EQ(service().conversations().size(), 1u);
}

TEST_F(ImChatServiceTest, TwoAccountsNeverSeeEachOthersHistory)
{
    login("anna");
    receive(incoming(kConcierge, std::make_shared<ImTextBody>("for anna")));
    logout();
    EXPECT_TRUE(service().openConversation(kConcierge, ImChat::Single)->loadEarlier(20, kNewest).empty())
        << "logged out: no history at all";

    // Also a second account, distinct from the first.
    login("../bob");  // an account name is no path
    EXPECT_TRUE(textsOf(kConcierge).empty());
    receive(incoming(kConcierge, std::make_shared<ImTextBody>("for bob")));
    EXPECT_EQ(textsOf(kConcierge), std::vector<std::string>{"for bob"});
    // The name is percent-encoded into a single folder name: the dots and the slash become
    // %2E%2E%2F, so it stays one folder under im.
    EXPECT_TRUE(std::filesystem::exists(dataFolder.path() + "/im/%2E%2E%2Fbob/history.sqlite"));
    logout();

    // Logging back in to the first account shows only that account's message.
    login("anna");
    EXPECT_EQ(textsOf(kConcierge), std::vector<std::string>{"for anna"});
}

TEST_F(ImChatServiceTest, DeleteConversationWithAndWithoutItsMessages)
{
    EXPECT_FALSE(service().deleteConversation(kConcierge, true, true)) << "nobody logged in";
    login("anna");
    receive(incoming(kConcierge, std::make_shared<ImTextBody>("kept")));
    receive(incoming("guide", std::make_shared<ImTextBody>("dropped")));
    // Opening a conversation is enough to list it, even with no messages.
    service().openConversation("empty", ImChat::Single);
    EXPECT_EQ(service().conversations().size(), 3u);

    // The second argument says whether the messages go too. The concierge's history is kept while
    // the guide's is deleted.
    EXPECT_TRUE(service().deleteConversation("empty", false, true));
    EXPECT_TRUE(service().deleteConversation(kConcierge, false, true));
    EXPECT_TRUE(service().deleteConversation("guide", true, true));
    EXPECT_TRUE(service().conversations().empty());
    service().reloadLocalData();
    EXPECT_TRUE(service().conversations().empty()) << "gone from the stored list too";

    EXPECT_EQ(textsOf(kConcierge), std::vector<std::string>{"kept"}) << "without deleteMessages the history stays";
    EXPECT_TRUE(textsOf("guide").empty());
}

TEST_F(ImChatServiceTest, DeletingMessagesRemovesTheirFilesAndNoOthers)
{
    // Each road deletes the guide's voice message; `ownGoes` says whether the own one goes with it.
    struct Road {
        const char* account;
        std::function<bool(ImChatService&, const std::string& voiceId)> remove;
        bool ownGoes;
    };
    // Three ways to delete: the whole conversation with its messages, all of its messages, or the
    // one message. Only the last keeps the user's own voice message, and each road runs under its
    // own account.
    const std::vector<Road> roads = {
        {"anna", [](ImChatService& service, const std::string&) { return service.deleteConversation("guide", true, true); }, true},
        {"bert", [](ImChatService& service, const std::string&) { return service.openConversation("guide", ImChat::Single)->deleteAllMessages(); }, true},
        {"cleo", [](ImChatService& service, const std::string& voiceId) { return service.openConversation("guide", ImChat::Single)->deleteMessage(voiceId); }, false},
    };
    server->putFile("http://files/v1", bytesOf("#!AMR\n\x3cvoice"));
    ImAttachment voice;
    voice.remoteUrl = "http://files/v1";
    // An own message: its recording outside the account's folder is copied in, and stays.
    const std::string recording = dataFolder.path() + "/recording.amr";
    std::ofstream(recording) << "#!AMR\nmine";
    for (const Road& road : roads) {
        SCOPED_TRACE(road.account);
        login(road.account);
        auto guideVoice = receive(incoming("guide", std::make_shared<ImVoiceBody>(voice)));
        auto conciergeVoice = receive(incoming(kConcierge, std::make_shared<ImVoiceBody>(voice)));
        ASSERT_TRUE(spinUntil([&] {
            return listener->has("attachment " + guideVoice->id()) && listener->has("attachment " + conciergeVoice->id());
        }));
        // A .wav file with the downloaded voice's name, next to it; deleting the message must take
        // this file too.
        const std::string playedCopy = std::filesystem::path(guideVoice->firstBody()->localFile()).replace_extension("wav");
        std::ofstream(playedCopy) << "RIFF";
        auto own = service().sendAsync(std::make_shared<ImMessage>(
            "guide", std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImVoiceBody>(ImVoiceContent(recording, "audio", 3))}));
        ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + own->id() + " 2"); }));
        const std::vector<std::string> voiceFiles = {guideVoice->firstBody()->localFile(), playedCopy};
        const std::string ownFile = own->firstBody()->localFile();
        const std::string conciergeFile = conciergeVoice->firstBody()->localFile();
        for (const std::string& file : {voiceFiles[0], voiceFiles[1], ownFile, conciergeFile})
            ASSERT_TRUE(std::filesystem::exists(file)) << file;

        // Deleting the concierge's conversation without its messages keeps that message's file.
        EXPECT_TRUE(service().deleteConversation(kConcierge, false, true));
        EXPECT_FALSE(service().openConversation("guide", ImChat::Single)->deleteMessage(conciergeVoice->id()))
            << "another conversation's message";
        EXPECT_TRUE(std::filesystem::exists(conciergeFile)) << "its message stays, so does its file";

        // Then the road deletes the guide's voice message.
        EXPECT_TRUE(road.remove(service(), guideVoice->id()));
        for (const std::string& file : voiceFiles)
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(std::filesystem::exists(ownFile), !road.ownGoes);
        // The original recording outside the account's folder survives on every road.
        EXPECT_TRUE(std::filesystem::exists(recording));
        EXPECT_TRUE(std::filesystem::exists(conciergeFile));
        logout();
    }
}

// Holds every download until the test lets them go, then downloads as the scripted server does.
class HeldDownloads : public ScriptedImTransport {
public:
    // Queues the call instead of starting it; the queued call later runs the base download with
    // the same arguments.
    void download(const std::string& remoteUrl, const std::string& localFile, size_t maxBytes, Done done) override
    {
        // The mutex guards held_, which download, heldCount and release all touch.
        std::lock_guard lock(mutex_);
        held_.push_back([this, remoteUrl, localFile, maxBytes, done = std::move(done)]() mutable {
            ScriptedImTransport::download(remoteUrl, localFile, maxBytes, std::move(done));
        });
    }
    size_t heldCount()
    {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    // Takes the whole queue under the lock and runs it outside the lock, so a download that asks
    // for another does not block on the mutex.
    void release()
    {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (auto& download : held)
            download();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> held_;
};

TEST_F(ImChatServiceTest, ADownloadFinishingAfterItsMessageWasDeletedLeavesNoFile)
{
    auto held = std::make_shared<HeldDownloads>();
    // Downloads wait in HeldDownloads until the test releases them.
    startClient(held);
    login("anna");
    server->putFile("http://files/p1.jpg", bytesOf("jpeg"));
    ImAttachment picture;
    picture.remoteUrl = "http://files/p1.jpg";
    auto image = receive(incoming("guide", std::make_shared<ImImageBody>(picture)));
    ASSERT_TRUE(spinUntil([&] { return held->heldCount() == 1; })) << "the thumbnail comes down by itself";

    // The message is deleted while its thumbnail download is still held.
    EXPECT_TRUE(service().openConversation("guide", ImChat::Single)->deleteMessage(image->id()));
    held->release();
    ASSERT_TRUE(spinUntil([&] { return image->firstBody()->thumbnailStatus() != ImDownloadStatus::Downloading; }));
    // Once released, the download leaves no file in the folder and the status ends as Failed.
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder.path() + "/im/anna/files"));
    EXPECT_EQ(image->firstBody()->thumbnailStatus(), ImDownloadStatus::Failed) << "its file is gone";
}

// One sender's pictures cannot fill the queue of downloads (a flood at an address that sends a byte
// a second held it for hours): beyond its share they fail at once and wait for a tap, and another
// sender's file still comes down.
TEST_F(ImChatServiceTest, OneSendersDownloadsTakeNoMoreThanTheirShare)
{
    auto held = std::make_shared<HeldDownloads>();
    startClient(held);
    login("anna");
    Data jpeg = jpegPhoto(40, 30, 0, 0.8);
    auto pictureFrom = [&](const std::string& sender, int number) {
        ImAttachment picture;
        picture.remoteUrl = "http://files/" + sender + std::to_string(number) + ".jpg";
        server->putFile(picture.remoteUrl, jpeg);
        return receive(incoming(sender, std::make_shared<ImImageBody>(picture)));
    };
    // The limit on one sender's downloads in flight at once.
    const size_t share = ImChatService::kMostDownloadsPerSender;
    std::vector<std::shared_ptr<ImMessage>> flood;
    // Three more pictures from one sender than its share allows.
    for (size_t i = 0; i < share + 3; ++i)
        flood.push_back(pictureFrom("guide", int(i)));
    // A message reaches the listener before its picture is asked for.
    ASSERT_TRUE(spinUntil([&] { return service().workInFlight() == share; }));
    EXPECT_EQ(held->heldCount(), share);
    for (size_t i = share; i < flood.size(); ++i)
        EXPECT_EQ(flood[i]->firstBody()->thumbnailStatus(), ImDownloadStatus::Failed) << i;
    // A different sender's picture does not count against the guide's share.
    auto concierges = pictureFrom(kConcierge, 0);
    ASSERT_TRUE(spinUntil([&] { return held->heldCount() == share + 1; })) << "another sender's still comes down";

    held->release();
    ASSERT_TRUE(spinUntil([&] { return service().workInFlight() == 0; }));
    EXPECT_EQ(concierges->firstBody()->thumbnailStatus(), ImDownloadStatus::Succeeded);
    // The first picture of the flood, once released, came down.
    EXPECT_EQ(flood[0]->firstBody()->thumbnailStatus(), ImDownloadStatus::Succeeded);
    // The share is free again: a tap fetches one that was turned away.
    std::optional<const ImError*> answer;
    // With the guide's downloads finished, asking again for one that was turned away goes through.
    service().downloadThumbnailAsync(flood.back(), [&](const std::shared_ptr<ImMessage>&, const ImError* error) { answer = error; });
    ASSERT_TRUE(spinUntil([&] { return held->heldCount() == 1; }));
    held->release();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(flood.back()->firstBody()->thumbnailStatus(), ImDownloadStatus::Succeeded);
}

TEST_F(ImChatServiceTest, AnUnreadableHistoryIsKeptAsideAndTheAccountStartsEmpty)
{
    std::filesystem::create_directories(dataFolder.path() + "/im/anna");
    std::string path = dataFolder.path() + "/im/anna/history.sqlite";
    // A file at the history's path that is not a database.
    std::ofstream(path) << "this is no database";

    EXPECT_FALSE(login("anna").error) << "the account still logs in";
    // The problem is reported through historyError as HistoryUnreadable, and the login still goes
    // through.
    ASSERT_TRUE(service().historyError());
    EXPECT_EQ(service().historyError()->code, ImError::HistoryUnreadable);
    EXPECT_TRUE(textsOf(kConcierge).empty());
    // The account starts with an empty history that takes new messages.
    receive(incoming(kConcierge, std::make_shared<ImTextBody>("new")));
    EXPECT_EQ(textsOf(kConcierge), std::vector<std::string>{"new"});

    int keptAside = 0;
    // The unreadable file is set aside once, under a name with an unreadable- suffix, with its
    // bytes unchanged.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder.path() + "/im/anna")) {
        if (entry.path().filename().string().starts_with("history.sqlite.unreadable-")) {
            ++keptAside;
            EXPECT_EQ(readFile(entry.path()), "this is no database");
        }
    }
    EXPECT_EQ(keptAside, 1);
}

// Damage opening does not see (the pages of the newest messages) is found by the first read: the
// history begins anew there, knows the account's conversations again, and asks for the archive.
TEST_F(ImChatServiceTest, AHistoryDamagedWhereOnlyReadingFindsItBeginsAnewAndAsksForTheArchive)
{
    login("anna");
    // 200 messages of 400 bytes each, so the newest lie in the file's last pages.
    for (int n = 0; n < 200; ++n)
        server->receiveMessage(incoming(kConcierge, std::make_shared<ImTextBody>(std::string(400, 'a' + n % 26))));
    ASSERT_TRUE(spinUntil([&] { return listener->received.size() == 200; }));
    logout();
    // Dropping the client closes the history before the file is changed.
    client.reset();
    std::string path = dataFolder.path() + "/im/anna/history.sqlite";
    {
        std::fstream damage(path, std::ios::in | std::ios::out | std::ios::binary);
        // Overwrites the file's last 4096 bytes.
        damage.seekp(std::streamoff(std::filesystem::file_size(path) - 4096));
        damage.write(std::string(4096, '\xa5').data(), 4096);
    }

    startClient();
    EXPECT_FALSE(login("anna").error);
    EXPECT_FALSE(service().historyError()) << "opening finds nothing wrong";
    // The first read hits the damage, and the history starts again empty.
    EXPECT_TRUE(textsOf(kConcierge).empty());
    ASSERT_TRUE(service().historyError());
    EXPECT_EQ(service().historyError()->code, ImError::HistoryUnreadable);
    // After that, the service's last call to the server is a catch-up.
    EXPECT_EQ(server->callNames().back(), "catchUp");
    receive(incoming(kConcierge, std::make_shared<ImTextBody>("new")));
    EXPECT_EQ(textsOf(kConcierge), std::vector<std::string>{"new"});

    logout();
    // After another restart the conversation is listed again, holding only the message received
    // since the damage.
    startClient();
    login("anna");
    ASSERT_EQ(service().conversations().size(), 1u);
    EXPECT_EQ(service().conversations()[0]->peer(), kConcierge);
    EXPECT_EQ(textsOf(kConcierge), std::vector<std::string>{"new"});
}

TEST_F(ImChatServiceTest, AStartOnAFullDiskKeepsTheHistoryAsItWasAndSendsNothingItCannotKeep)
{
    SmallDisk disk;
    // Needs a small disk that can be mounted; the test is skipped where there is none.
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // The data folder moves onto the small disk for this test and is set back at the end.
    DataFolder::set(disk.path());
    login("anna");
    {
        auto seen = receive(incoming(kConcierge, std::make_shared<ImTextBody>("seen")));
        auto deleted = incoming(kConcierge, std::make_shared<ImTextBody>("deleted"));
        // A fixed id, so that its repeat after the restart can be recognised.
        deleted->setId("m-deleted");
        receive(deleted);
        auto conversation = service().openConversation(kConcierge, ImChat::Single);
        ASSERT_TRUE(conversation->markRead(seen->id(), true));
        ASSERT_TRUE(conversation->deleteMessage("m-deleted"));
        service().sendAsync(textTo(kConcierge, "mine"));
        // Waits until the send has finished and reached the server.
        ASSERT_TRUE(spinUntil([&] { return service().workInFlight() == 0 && server->sentMessages().size() == 1; }));
    }
    // What the history holds before the disk fills: the seen message and the user's own; the
    // deleted one is gone.
    const std::vector<std::string> before = {"seen", "mine"};
    // The process ends: nothing holds the history open any more.
    auto endProcess = [&] {
        client.reset();
        listener.reset();
        RunLoop::main().runUntilIdle();
    };
    endProcess();

    // The disk fills while no client runs, so the next start cannot write.
    disk.fill();
    startClient();
    login("anna");
    ASSERT_TRUE(service().historyError());
    // The start reports HistoryWriteFailed with a description naming the full disk, yet the
    // history still reads as before.
    EXPECT_EQ(service().historyError()->code, ImError::HistoryWriteFailed);
    EXPECT_NE(service().historyError()->description.find("the disk is full"), std::string::npos)
        << service().historyError()->description;
    ASSERT_EQ(textsOf(kConcierge), before);
    // The read mark survived.
    EXPECT_TRUE(service().openConversation(kConcierge, ImChat::Single)->loadEarlier(10, kNewest)[0]->readLocally());
    auto again = incoming(kConcierge, std::make_shared<ImTextBody>("deleted"));
    again->setId("m-deleted");
    // A repeat of the deleted message stays out, even though the history cannot write now.
    server->receiveMessage(again);
    settle();
    EXPECT_TRUE(listener->received.empty()) << "a deleted message stays deleted";

    // A send that cannot be stored fails with HistoryWriteFailed as the second event.
    auto unsent = service().sendAsync(textTo(kConcierge, "not kept"));
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 2; }));
    EXPECT_EQ(listener->events[1], "failure " + unsent->id() + " " + kConcierge + " " +
                                       std::to_string(ImError::HistoryWriteFailed));
    EXPECT_EQ(unsent->delivery(), ImDeliveryState::Failed);
    EXPECT_TRUE(server->sentMessages().empty()) << "what the history cannot keep is not sent";

    // Room again, then the app ends: the failed message stays, failed, for a retry after the restart.
    disk.giveBack();
    // The app ends after room comes back.
    endProcess();
    startClient();
    login("anna");
    EXPECT_FALSE(service().historyError());
    // After the restart with room, the unsent message is in the history, still failed.
    ASSERT_EQ(textsOf(kConcierge), (std::vector<std::string>{"seen", "mine", "not kept"}));
    auto page = service().openConversation(kConcierge, ImChat::Single)->loadEarlier(10, kNewest);
    EXPECT_TRUE(page[0]->readLocally());
    EXPECT_EQ(page[2]->delivery(), ImDeliveryState::Failed);
    // The new server receives only the resend.
    service().resendAsync(page[2]);
    ASSERT_TRUE(spinUntil([&] { return page[2]->delivery() == ImDeliveryState::Delivered; }));
    ASSERT_EQ(server->sentMessages().size(), 1u);
    EXPECT_EQ(textOf(std::const_pointer_cast<ImMessage>(server->sentMessages()[0])), "not kept");
    // No file on the disk was set aside as unreadable: a full disk does not count as damage.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk.path()))
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
    client.reset();
    // Points DataFolder back at the fixture's folder.
    DataFolder::set(dataFolder.path());
}

TEST_F(ImChatServiceTest, ChatRoomsGroupsAndTheEndOfTheSession)
{
    ImChatroom joined;
    std::optional<int> joinCode;
    // Joins and waits; joinCode holds 0 on success or the error code.
    auto join = [&](const std::string& id) {
        joinCode.reset();
        service().joinChatroomAsync(id, [&](const ImChatroom& room, const ImError* error) {
            joined = room;
            joinCode = error ? error->code : 0;
        });
        EXPECT_TRUE(spinUntil([&] { return joinCode.has_value(); }));
    };
    join("room1");
    // Before login, joining fails with NotLoggedIn.
    EXPECT_EQ(*joinCode, ImError::NotLoggedIn);

    login("anna");
    join("room1");
    EXPECT_EQ(*joinCode, 0);
    EXPECT_EQ(joined.id, "room1");
    // A queued join error makes room2 fail with 1042, from AlreadyInChatroom.
    server->queueChatroomJoinError({ImError::AlreadyInChatroom, "already in"});
    join("room2");
    EXPECT_EQ(*joinCode, 1042);
    bool left = false;
    service().leaveChatroomAsync("room1", [&](const ImError* error) { left = !error; });
    ASSERT_TRUE(spinUntil([&] { return left; }));

    // Room and group events from the server, then the end of the session because the account
    // logged in elsewhere; the listener must hear them in this order.
    server->chatroomOccupant({"room1", "Room"}, "carl", true);
    server->chatroomOccupant({"room1", "Room"}, "carl", false);
    server->removeFromChatroom({"room1", "Room"}, ImChatroomRemovalReason::Destroyed);
    server->leaveGroup({"g1", "Group"}, ImGroupLeaveReason::Removed);
    server->updateGroup({"g1", "Renamed"});
    server->endSession(ImTransportDelegate::SessionEnd::LoggedInElsewhere);
    ASSERT_TRUE(spinUntil([&] { return listener->has("elsewhere"); }));
    // "kicked" carries the removal reason as an integer, 1 for Destroyed, and "group left" carries
    // the leave reason, 0 for Removed.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"join room1 carl", "leave room1 carl", "kicked room1 1",
                                                          "group left g1 0", "group updated g1", "elsewhere"}));
    // The end of the session logs the service out.
    EXPECT_FALSE(service().isLoggedIn());
}

TEST_F(ImChatServiceTest, ASendWithoutASessionIsKeptFailedAsTheUsersOwnAndARetryDeliversIt)
{
    struct Case {
        const char* name;
        std::string account;
        std::function<void(const std::string& account)> loseSession;
    };
    // Two ways to lose the session: a login that never succeeded, and a session taken over by
    // another login.
    const std::vector<Case> cases = {
        {"never logged in", "anna", [&](const std::string& account) {
             server->queueLoginError({ImError::ServerUnreachable, "server gone"});
             EXPECT_TRUE(login(account).error);
         }},
        {"taken over", "bella", [&](const std::string& account) {
             login(account);
             server->endSession(ImTransportDelegate::SessionEnd::LoggedInElsewhere);
             EXPECT_TRUE(spinUntil([&] { return listener->has("elsewhere"); }));
         }},
    };
    for (const Case& c : cases) {
        // Each case starts with its own client.
        startClient();
        c.loseSession(c.account);
        ASSERT_FALSE(service().isLoggedIn()) << c.name;
        // The account stays known without a session, so the send below is stamped as that
        // account's.
        EXPECT_EQ(service().account(), c.account) << c.name;
        // The send fails with NotLoggedIn, yet it stays in the history as the user's own message.
        auto message = service().sendAsync(textTo(kConcierge, "还在吗"));
        std::string failure = "failure " + message->id() + " " + kConcierge + " " + std::to_string(ImError::NotLoggedIn);
        ASSERT_TRUE(spinUntil([&] { return listener->has(failure); })) << c.name;
        EXPECT_EQ(message->sender(), c.account) << c.name;
        EXPECT_EQ(message->delivery(), ImDeliveryState::Failed) << c.name;
        auto shown = service().openConversation(kConcierge, ImChat::Single)->lastMessage();
        ASSERT_TRUE(shown) << c.name << ": the chat shows it from the history";
        EXPECT_EQ(shown->id(), message->id()) << c.name;

        startClient();  // a restart
        login(c.account);
        auto kept = service().openConversation(kConcierge, ImChat::Single)->lastMessage();
        ASSERT_TRUE(kept) << c.name;
        EXPECT_EQ(kept->sender(), c.account) << c.name;
        EXPECT_EQ(kept->delivery(), ImDeliveryState::Failed) << c.name;
        // After the restart and a real login, the resend delivers that very message, which the
        // server sees once, under its original id.
        service().resendAsync(kept);
        ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + kept->id() + " 2"); })) << c.name;
        ASSERT_EQ(server->sentMessages().size(), 1u) << c.name;
        EXPECT_EQ(server->sentMessages()[0]->id(), message->id()) << c.name;
        EXPECT_EQ(service().openConversation(kConcierge, ImChat::Single)->lastMessage()->delivery(),
                  ImDeliveryState::Delivered) << c.name;
    }
}

// What the server says of a send that had ended: the user's own message coming back from the server
// (the catch-up, after a lost acknowledgement or a crash) was taken, and the recipient's late bounce
// fails a delivered one; neither changes a row the other way, nor anyone else's message.
TEST_F(ImChatServiceTest, ASendThatEndedIsSettledByWhatTheServerSaysLater)
{
    login("anna");
    // The send fails with 1010, from ServerUnreachable, as if its acknowledgement never came.
    server->queueSendError({ImError::ServerUnreachable, "no acknowledgement in time"});
    auto lost = service().sendAsync(textTo(kConcierge, "到了吗"));
    ASSERT_TRUE(spinUntil([&] { return listener->has("failure " + lost->id() + " " + kConcierge + " 1010"); }));
    startClient();  // a restart, as after a crash
    login("anna");

    // The server hands back the user's own message under the same id.
    auto back = textTo(kConcierge, "到了吗");
    back->setId(lost->id());
    back->setSender("anna");
    back->setReceiver(kConcierge);
    back->setConversationId(kConcierge);
    server->receiveMessage(back);
    // That settles the failed row as delivered, instead of storing a second message.
    ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + lost->id() + " 2"); }));
    auto conversation = service().openConversation(kConcierge, ImChat::Single);
    ASSERT_EQ(conversation->loadEarlier(10, kNewest).size(), 1u) << "the copy is not a message of its own";
    EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Delivered);
    // Nothing was sent again to settle it.
    EXPECT_TRUE(server->sentMessages().empty());

    // A bounce with 1015 fails the delivered row.
    server->bounce(lost->id(), {ImError::ForbiddenWords, "refused by the recipient"});
    ASSERT_TRUE(spinUntil([&] { return listener->has("failure " + lost->id() + " " + kConcierge + " 1015"); }));
    EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Failed);

    // A failed row is not failed again, and a peer's message is not the user's to settle.
    auto peers = receive(incoming(kConcierge, std::make_shared<ImTextBody>("您好")));
    // From here on no event may come: a second bounce of the failed row and a bounce of the peer's
    // message change nothing.
    size_t events = listener->events.size();
    server->bounce(lost->id(), {ImError::SendRefused, "again"});
    server->bounce(peers->id(), {ImError::SendRefused, "not ours"});
    settle();
    EXPECT_EQ(listener->events.size(), events);
    // The lost row stays failed, and the peer's row keeps the state it had.
    for (const auto& row : conversation->loadEarlier(10, kNewest))
        EXPECT_EQ(row->delivery(), row->id() == lost->id() ? ImDeliveryState::Failed : peers->delivery()) << row->id();
}

TEST_F(ImChatServiceTest, TheUsersRoomMessagesCarryTheUserAsTheirRoomSender)
{
    login("anna");
    auto message = textTo("room1", "大家好");
    // A room message; sendAsync sets the user as its room sender before returning.
    message->setChatType(ImChat::Room);
    service().sendAsync(message);
    EXPECT_EQ(message->groupSender(), "anna");
    ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + message->id() + " 2"); }));
    // The stored room message keeps that sender.
    EXPECT_EQ(service().openConversation("room1", ImChat::Room)->lastMessage()->groupSender(), "anna");
}

TEST_F(ImChatServiceTest, AnotherSendersMessageUnderAKnownIdIsKeptAndTheSameSendersIsNot)
{
    login("anna");
    auto own = service().sendAsync(textTo(kConcierge, "mine"));
    ASSERT_TRUE(spinUntil([&] { return listener->has("sent " + own->id() + " 2"); }));
    auto fromStranger = incoming("stranger", std::make_shared<ImTextBody>("stranger's"));
    // A stranger uses the id "reused" first.
    fromStranger->setId("reused");
    receive(fromStranger);

    struct Case {
        const char* name;
        std::string id;
        std::string text;
    };
    // A contact's message under an id already taken, once by the user and once by a stranger.
    const std::vector<Case> cases = {
        {"under the user's own id", own->id(), "the concierge's"},
        {"under an id a stranger used first", "reused", "the concierge's too"},
    };
    for (const Case& c : cases) {
        auto message = incoming(kConcierge, std::make_shared<ImTextBody>(c.text));
        message->setId(c.id);
        auto got = receive(message);
        ASSERT_TRUE(got) << c.name;
        // The message gets a local id of its own but keeps the sender's id as its wire id. Both
        // the delivery receipt and the read receipt name that wire id.
        EXPECT_NE(got->id(), c.id) << c.name << ": a local id of its own";
        EXPECT_EQ(got->wireId(), c.id) << c.name;
        EXPECT_EQ(server->sentReceipts().back().messageId, c.id) << c.name << ": receipts name the sender's id";
        EXPECT_TRUE(service().sendReadReceipt(got));
        EXPECT_EQ(server->sentReceipts().back().messageId, c.id) << c.name;

        // A second copy from the same sender under the same id is the same message, so the
        // listener's latest message stays the earlier one.
        auto again = incoming(kConcierge, std::make_shared<ImTextBody>(c.text));
        again->setId(c.id);
        server->receiveMessage(again);
        settle();
        EXPECT_EQ(listener->received.back(), got) << c.name << ": the same sender's same id is the same message";
    }
    // Each conversation keeps its own messages despite the shared ids.
    EXPECT_EQ(textsOf(kConcierge), (std::vector<std::string>{"mine", "the concierge's", "the concierge's too"}));
    EXPECT_EQ(textsOf("stranger"), std::vector<std::string>{"stranger's"});
}

TEST_F(ImChatServiceTest, ADeletedMessageIsNotStoredAgainByAnyRoadAndAFutureTimeCountsAsTheArrival)
{
    login("anna");
    auto delivered = [](const std::string& id, const std::string& text) {
        auto message = incoming(kConcierge, std::make_shared<ImTextBody>(text));
        message->setId(id);
        return message;
    };
    // A timestamp far in the future is replaced by one no later than a minute past now.
    auto future = delivered("future", "来自未来");
    future->setTimestampMs(4'102'444'800'000);  // 2100
    auto got = receive(future);
    ASSERT_TRUE(got);
    EXPECT_LE(got->timestampMs(), int64_t(Clock::now() * 1000) + 60'000);
    receive(delivered("d1", "deleted live"));
    receive(delivered("d2", "deleted offline"));
    auto conversation = service().openConversation(kConcierge, ImChat::Single);
    // d1 comes back while logged in and d2 while logged out; neither may be stored again.
    ASSERT_TRUE(conversation->deleteMessage("d1"));
    ASSERT_TRUE(conversation->deleteMessage("d2"));

    server->receiveMessage(delivered("d1", "deleted live"));
    settle();
    logout();
    server->receiveMessage(delivered("d2", "deleted offline"));
    server->receiveMessage(delivered("new", "new"));
    listener->received.clear();
    // On login only "new" arrives, as an offline batch of one, and nothing comes through
    // onMessageReceived.
    login("anna");
    ASSERT_TRUE(spinUntil([&] { return !listener->offline.empty(); }));
    EXPECT_EQ(listener->offline.size(), 1u);
    EXPECT_TRUE(listener->received.empty());
    EXPECT_EQ(textsOf(kConcierge), (std::vector<std::string>{"来自未来", "new"}));
}

TEST_F(ImChatServiceTest, ResetDropsWhatIsStillQueued)
{
    bool called = false;
    // A login still pending and a message still queued on the server when the client resets.
    service().loginAsync("anna", "pw", [&](const Value&, const ImError*) { called = true; });
    server->receiveMessage(incoming(kConcierge, std::make_shared<ImTextBody>("late")));
    client->reset();
    // The listener is added again, to see whether anything still arrives after the reset.
    service().addListener(listener);
    settle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(listener->events.empty());
    EXPECT_FALSE(service().isLoggedIn());
    // None of the queued work reached the server either.
    EXPECT_TRUE(server->callNames().empty());
}

TEST_F(ImChatServiceTest, EveryCallbackRunsOnTheMainThreadWhileOtherThreadsSendAndReceive)
{
    login("anna");
    const int perThread = 30;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // Three threads push incoming messages from three senders, while a fourth sends, asks for
        // read receipts and reads the history.
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                server->receiveMessage(incoming("sender" + std::to_string(t), std::make_shared<ImTextBody>(std::to_string(i))));
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < perThread; ++i) {
            auto sent = service().sendAsync(textTo(kConcierge, std::to_string(i)));
            service().sendReadReceipt(sent);
            service().openConversation(kConcierge, ImChat::Single)->loadEarlier(20, kNewest);
        }
    });
    for (auto& thread : threads)
        thread.join();
    // 90 received events and 30 sent events make 4 × 30; the read receipts on the user's own
    // messages add no events.
    ASSERT_TRUE(spinUntil([&] { return listener->received.size() == 3 * perThread && listener->events.size() == 4 * perThread; }));

    EXPECT_TRUE(listener->allOnMainThread);
    // Per sender, the texts arrive as 0, 1, 2 and on, in the order that sender's thread pushed
    // them.
    std::map<std::string, int> next;
    for (const auto& message : listener->received)
        EXPECT_EQ(std::stoi(textOf(message)), next[message->sender()]++) << "in order per sender";
    // Each sender's conversation holds all 30 messages.
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(textsOf("sender" + std::to_string(t)).size(), size_t(perThread));
}

}  // namespace
