// Chat rooms against the room service of a real server (XmppTestServer), which each test starts itself.

#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"

#include "support/HeldLink.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"
#include "support/XmppTestServer.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ImMessage> roomMessage(const std::string& id, const std::string& room, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(room, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    message->setChatType(ImChat::Room);
    return message;
}

// `joined`, when given, gets the room the answer describes.
std::optional<ImError> join(XmppParty& party, const std::string& roomId, ImChatroom* joined = nullptr)
{
    auto answer = std::make_shared<std::optional<std::optional<ImError>>>();
    auto room = std::make_shared<ImChatroom>();
    auto mutex = std::make_shared<std::mutex>();
    party.transport->joinChatroom(roomId, [answer, room, mutex](ImChatroom answered, std::optional<ImError> error) {
        std::lock_guard lock(*mutex);
        *answer = error;
        *room = answered;
    });
    bool answered = waitForServer([&] {
        std::lock_guard lock(*mutex);
        return answer->has_value();
    });
    if (joined)
        *joined = *room;
    return answered ? **answer : ImError{-1, "no answer"};
}

// What a transport call that ends with a Done answered.
std::optional<ImError> answerTo(const std::function<void(ImTransport::Done)>& start)
{
    auto answer = std::make_shared<std::optional<std::optional<ImError>>>();
    auto mutex = std::make_shared<std::mutex>();
    start([answer, mutex](std::optional<ImError> error) {
        std::lock_guard lock(*mutex);
        *answer = error;
    });
    bool answered = waitForServer([&] {
        std::lock_guard lock(*mutex);
        return answer->has_value();
    });
    return answered ? **answer : ImError{-1, "no answer"};
}

std::optional<ImError> leave(XmppParty& party, const std::string& roomId)
{
    return answerTo([&](ImTransport::Done done) { party.transport->leaveChatroom(roomId, done); });
}

// Whether the iq answer with `id` in `xml` is a result (not an error), whatever the attributes' order.
bool isResult(const std::string& xml, const std::string& id)
{
    size_t at = xml.find("id=\"" + id + "\"");
    size_t start = xml.rfind('<', at);
    size_t end = xml.find('>', at);
    if (at == std::string::npos || start == std::string::npos || end == std::string::npos)
        return false;
    return xml.substr(start, end - start).find("type=\"result\"") != std::string::npos;
}

// `owner` makes the room `roomId` (it must not exist yet) and, with `fields` (data form fields as
// XML), sets its configuration; false when the room service refuses either.
bool makeRoom(XmppRawClient& owner, const std::string& roomId, const std::string& fields)
{
    owner.send("<presence to='" + roomId + "@conference.localhost/owner'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    if (!owner.runUntil([&] { return owner.received("code=\"110\""); }))
        return false;
    std::string id = "configure-" + roomId;
    owner.send("<iq type='set' id='" + id + "' to='" + roomId + "@conference.localhost'>"
               "<query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
               "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>" +
               fields + "</x></query></iq>");
    return owner.runUntil([&] { return owner.received("id=\"" + id + "\""); }) && isResult(owner.receivedText(), id);
}

const std::string kPersistent = "<field var='muc#roomconfig_persistentroom'><value>1</value></field>";

int codeOf(const std::optional<ImError>& error)
{
    return error ? error->code : 0;
}

class XmppRoomsThreadTest : public ::testing::TestWithParam<XmppServerKind> {
protected:
    void SetUp() override { ASSERT_EQ(server.start({"alice", "bob", "owner"}), std::nullopt); }

    // `first` and then `second` logged in as their accounts and in `roomId`.
    static void bothIn(XmppParty& first, const char* firstAccount, XmppParty& second, const char* secondAccount,
                       const std::string& roomId)
    {
        ASSERT_EQ(first.login(firstAccount, "secret"), std::nullopt);
        ASSERT_EQ(second.login(secondAccount, "secret"), std::nullopt);
        ASSERT_EQ(join(first, roomId), std::nullopt);
        ASSERT_EQ(join(second, roomId), std::nullopt);
    }

    TempDataFolder folder;
    XmppTestServer server{GetParam(), folder.path() + "/server"};
};

}  // namespace

TEST_P(XmppRoomsThreadTest, OccupantsSeeEachOtherComeAndGoAndReadTheRoomsMessages)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    EXPECT_EQ(codeOf(leave(alice, "lobby")), ImError::ChatroomNotFound);

    ASSERT_EQ(join(alice, "lobby"), std::nullopt);
    EXPECT_EQ(codeOf(join(alice, "lobby")), ImError::AlreadyInChatroom);
    ASSERT_EQ(join(bob, "lobby"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.occupants().size() == 1; }));
    EXPECT_EQ(alice.delegate.occupants()[0], "lobby: bob joined");
    EXPECT_TRUE(bob.delegate.occupants().empty()) << "alice was there before bob came";

    auto message = roomMessage("r-1", "lobby", "大家好");
    message->setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", "客服"}})}}));
    alice.transport->send(message);
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == 1 && alice.delegate.sent().size() == 1; }));
    EXPECT_EQ(alice.delegate.sent()[0].error, std::nullopt);
    auto arrived = bob.delegate.received()[0];
    EXPECT_EQ(arrived->id(), "r-1");
    EXPECT_EQ(arrived->chatType(), ImChat::Room);
    EXPECT_EQ(arrived->conversationId(), "lobby");
    EXPECT_EQ(arrived->receiver(), "lobby");
    EXPECT_EQ(arrived->sender(), "lobby@conference.localhost/alice") << "the speaker's address in the room";
    EXPECT_EQ(arrived->groupSender(), "alice") << "the account the room told";
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(arrived->firstBody())->text(), "大家好");
    EXPECT_EQ(arrived->extension().toJson(), message->extension().toJson());

    ASSERT_EQ(leave(bob, "lobby"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.occupants().size() == 2; }));
    EXPECT_EQ(alice.delegate.occupants()[1], "lobby: bob left");
    // Out of the room, bob's words reach nobody there; the room's own echo never comes back to alice.
    // Prosody's room refuses them before the server acknowledges them; ejabberd's room is a process
    // of its own and answers after the acknowledgement, which the transport has taken as delivered.
    bob.transport->send(roomMessage("r-2", "lobby", "still here?"));
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.sent().size() == 1; }));
    if (GetParam() == XmppServerKind::Prosody) {
        EXPECT_EQ(codeOf(bob.delegate.sent()[0].error), ImError::SendRefused);
    }
    EXPECT_TRUE(alice.delegate.received().empty());
    EXPECT_TRUE(bob.delegate.removals().empty());
}

TEST_P(XmppRoomsThreadTest, AKickAndADestroyedRoomTakeTheAccountOutWithTheirReason)
{
    XmppRawClient owner(server.port(), "owner@localhost/desk", "secret");
    ASSERT_TRUE(owner.waitForConnection());
    owner.send("<presence to='hall@conference.localhost/owner'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    ASSERT_TRUE(owner.runUntil([&] { return owner.received("code=\"110\""); }));

    XmppParty bob(server.host());
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    ASSERT_EQ(join(bob, "hall"), std::nullopt);
    owner.send("<iq type='set' id='kick' to='hall@conference.localhost'><query xmlns='http://jabber.org/protocol/muc#admin'>"
               "<item nick='bob' role='none'/></query></iq>");
    ASSERT_TRUE(owner.runUntil([&] { return !bob.delegate.removals().empty(); }));
    EXPECT_EQ(bob.delegate.removals()[0], "hall: kicked");

    ASSERT_EQ(join(bob, "hall"), std::nullopt);
    owner.send("<iq type='set' id='destroy' to='hall@conference.localhost'><query xmlns='http://jabber.org/protocol/muc#owner'>"
               "<destroy><reason>closed</reason></destroy></query></iq>");
    ASSERT_TRUE(owner.runUntil([&] { return bob.delegate.removals().size() == 2; }));
    EXPECT_EQ(bob.delegate.removals()[1], "hall: destroyed");
    EXPECT_EQ(codeOf(leave(bob, "hall")), ImError::ChatroomNotFound);
}

// The transport's own moderator calls: only the room's owner may take someone out or end the room,
// and whatever the room service refuses comes back as an error with its reason.
TEST_P(XmppRoomsThreadTest, TheOwnerTakesAnOccupantOutAndEndsTheRoom)
{
    XmppParty owner(server.host());
    XmppParty bob(server.host());
    ASSERT_NO_FATAL_FAILURE(bothIn(owner, "owner", bob, "bob", "hall"));
    auto kick = [](XmppParty& party, const std::string& roomId, const std::string& nickname) {
        return answerTo([&](ImTransport::Done done) { party.transport->kickFromChatroom(roomId, nickname, done); });
    };

    std::optional<ImError> refused = kick(bob, "hall", "owner");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ImError::SendRefused);
    EXPECT_NE(refused->description.find("the chat room service refused: "), std::string::npos) << refused->description;
    EXPECT_EQ(codeOf(kick(owner, "hall", "nobody")), ImError::SendRefused);
    EXPECT_EQ(codeOf(kick(owner, "no room", "bob")), ImError::ChatroomNotFound);
    EXPECT_TRUE(bob.delegate.removals().empty());

    ASSERT_EQ(kick(owner, "hall", "bob"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return !bob.delegate.removals().empty(); }));
    EXPECT_EQ(bob.delegate.removals()[0], "hall: kicked");
    ASSERT_TRUE(waitForServer([&] { return owner.delegate.occupants().size() == 2; }));
    EXPECT_EQ(owner.delegate.occupants()[1], "hall: bob left");

    ASSERT_EQ(join(bob, "hall"), std::nullopt);
    EXPECT_EQ(codeOf(answerTo([&](ImTransport::Done done) { bob.transport->destroyChatroom("hall", "", done); })),
              ImError::SendRefused);
    ASSERT_EQ(answerTo([&](ImTransport::Done done) { owner.transport->destroyChatroom("hall", "closed", done); }),
              std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.removals().size() == 2 && owner.delegate.removals().size() == 1; }));
    EXPECT_EQ(bob.delegate.removals()[1], "hall: destroyed");
    EXPECT_EQ(owner.delegate.removals()[0], "hall: destroyed");
}

// A nickname is anyone's to take. Someone holding the account's own makes the join take another
// (once, with a random suffix); a speaker is whoever the room says is behind its nickname, or, in a
// room that tells nobody, only its address there.
TEST_P(XmppRoomsThreadTest, ANicknameProvesNothingAndATakenOneMakesTheJoinTakeAnother)
{
    XmppRawClient bob(server.port(), "bob@localhost/desk", "secret");
    ASSERT_TRUE(bob.waitForConnection());
    auto bobJoins = [&](const std::string& roomNick) {
        bob.send("<presence to='" + roomNick + "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
        ASSERT_TRUE(bob.runUntil([&] { return bob.received("from=\"" + roomNick + "\""); }));
    };
    bobJoins("lobby@conference.localhost/alice");
    bobJoins("quiet@conference.localhost/bob");
    // The quiet room tells its occupants' accounts to its moderators only.
    bob.send("<iq type='set' id='whois' to='quiet@conference.localhost'><query xmlns='http://jabber.org/protocol/muc#owner'>"
             "<x xmlns='jabber:x:data' type='submit'><field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig"
             "</value></field><field var='muc#roomconfig_whois'><value>moderators</value></field></x></query></iq>");
    ASSERT_TRUE(bob.runUntil([&] { return isResult(bob.receivedText(), "whois"); }));

    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(join(alice, "lobby"), std::nullopt) << "under another nickname";
    ASSERT_EQ(join(alice, "quiet"), std::nullopt);
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("lobby@conference.localhost/alice_"); }));

    bob.send("<message type='groupchat' id='b-1' to='lobby@conference.localhost'><body>我是alice</body></message>");
    bob.send("<message type='groupchat' id='b-2' to='quiet@conference.localhost'><body>我是谁</body></message>");
    alice.transport->send(roomMessage("a-1", "lobby", "我才是"));
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("我才是"); }));
    // After alice's own words in the room's order: had they come back to her, they are in by then.
    bob.send("<message type='groupchat' id='b-3' to='lobby@conference.localhost'><body>好吧</body></message>");
    ASSERT_TRUE(waitForServer([&] {
        bob.pump();
        return alice.delegate.received().size() >= 3 && alice.delegate.sent().size() == 1;
    }));
    // Two rooms keep no order between them (ejabberd runs each room on its own).
    auto received = alice.delegate.received();
    auto byId = [&](const std::string& id) {
        auto found = std::find_if(received.begin(), received.end(), [&](const auto& m) { return m->id() == id; });
        return found == received.end() ? nullptr : *found;
    };
    auto lobby = byId("b-1");
    ASSERT_TRUE(lobby) << "not taken for alice's own echo";
    EXPECT_EQ(lobby->sender(), "lobby@conference.localhost/alice");
    EXPECT_EQ(lobby->groupSender(), "bob");
    auto quiet = byId("b-2");
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->groupSender(), "quiet@conference.localhost/bob") << "the room told nobody's account";
    EXPECT_EQ(received.size(), 3u) << "alice's own words do not come back to her";
    EXPECT_EQ(byId("a-1"), nullptr);
}

// A join asked for while the leave is on its way is refused, not taken as already in: the leave
// would take the account out of the room right after.
TEST_P(XmppRoomsThreadTest, AJoinWhileLeavingIsRefusedAndTheRoomCanBeJoinedOnceLeft)
{
    XmppParty bob(server.host());
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    ASSERT_EQ(join(bob, "lobby"), std::nullopt);
    auto left = std::make_shared<std::atomic<bool>>(false);
    bob.transport->leaveChatroom("lobby", [left](std::optional<ImError>) { *left = true; });
    std::optional<ImError> rejoined = join(bob, "lobby");
    // A server that answers the leave before the transport takes up the join (ejabberd now and then
    // does) leaves nothing to refuse: the join is then an ordinary one, and the account is in again.
    if (!rejoined && left->load())
        return;
    ASSERT_TRUE(rejoined);
    EXPECT_EQ(rejoined->code, ImError::ChatroomNotFound) << rejoined->description;
    ASSERT_TRUE(waitForServer([&] { return left->load(); }));
    // ejabberd now and then lets a join that comes right after the room emptied go unanswered (one run
    // in ten to forty with many runs side by side); the client reports that as no answer (1010), and the
    // test asks once more, as a person would.
    std::optional<ImError> joinedAgain = join(bob, "lobby");
    if (joinedAgain && joinedAgain->code == ImError::ServerUnreachable && GetParam() == XmppServerKind::Ejabberd)
        joinedAgain = join(bob, "lobby");
    EXPECT_EQ(joinedAgain, std::nullopt);
}

// After the server comes back, each account is in the room again by itself; those it finds there were
// there before, and only whoever comes in after it is news: one hint between the two, not one each.
TEST_P(XmppRoomsThreadTest, RejoinedAfterAReconnectionTheOccupantsFoundThereAreNotNews)
{
    {
        // Kept over the server's restart: only a room that is still there is joined again.
        XmppRawClient owner(server.port(), "owner@localhost/desk", "secret");
        ASSERT_TRUE(owner.waitForConnection());
        ASSERT_TRUE(makeRoom(owner, "lobby", kPersistent)) << owner.receivedText();
    }
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_NO_FATAL_FAILURE(bothIn(alice, "alice", bob, "bob", "lobby"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.occupants().size() == 1; }));

    // Gone at once, as in a crash, with the room kept: Prosody keeps it at once, ejabberd only when
    // it stops in order (which Prosody does by telling everyone in the room that the others left).
    if (GetParam() == XmppServerKind::Prosody)
        server.kill();
    else
        server.stop();
    ASSERT_EQ(server.start(), std::nullopt);
    auto hints = [&] { return alice.delegate.occupants().size() + bob.delegate.occupants().size(); };
    // The one back in first sees the other come (both reconnect with a back-off, slow under load).
    ASSERT_TRUE(spinUntil([&] { return hints() >= 2; }, std::chrono::seconds(90)));
    // Each reads the other's words: whatever the room told either about who was there came before.
    alice.transport->send(roomMessage("back-a", "lobby", "back"));
    bob.transport->send(roomMessage("back-b", "lobby", "back"));
    ASSERT_TRUE(waitForServer([&] { return !alice.delegate.received().empty() && !bob.delegate.received().empty(); }));
    EXPECT_EQ(hints(), 2u) << "alice heard " << alice.delegate.occupants().size() << ", bob "
                           << bob.delegate.occupants().size();
}

// A room that ended while the account was away (a room nobody keeps does not outlive its server) is
// not made again by the account's return: the account hears it destroyed, as when that happens
// live, and what it said to the room meanwhile fails. What it said to a room that is still there
// goes once it is back in.
TEST_P(XmppRoomsThreadTest, ARoomGoneWhileAwayStaysGoneAndWhatWasSaidToItFails)
{
    {
        XmppRawClient owner(server.port(), "owner@localhost/desk", "secret");
        ASSERT_TRUE(owner.waitForConnection());
        ASSERT_TRUE(makeRoom(owner, "kept", kPersistent)) << owner.receivedText();
        ASSERT_TRUE(makeRoom(owner, "tour", "")) << owner.receivedText();
    }
    HeldLink link(server.port());
    XmppParty alice(link.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(join(alice, "kept"), std::nullopt);
    ASSERT_EQ(join(alice, "tour"), std::nullopt);

    server.stop();
    alice.transport->send(roomMessage("to-kept", "kept", "还在吗"));
    alice.transport->send(roomMessage("to-tour", "tour", "有人吗"));
    // The account's questions wait on the way until bob is in the room it comes back to.
    link.holdEach("disco#info");
    ASSERT_EQ(server.start(), std::nullopt);
    XmppRawClient bob(server.port(), "bob@localhost/desk", "secret");
    ASSERT_TRUE(bob.waitForConnection());
    bob.send("<presence to='kept@conference.localhost/bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("code=\"110\""); })) << bob.receivedText();
    ASSERT_TRUE(spinUntil([&] { return link.held().find("tour@conference") != std::string::npos; },
                          std::chrono::seconds(90)));
    link.holdEach("");
    link.release();

    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 2; }));
    for (const auto& sent : alice.delegate.sent()) {
        if (sent.id == "to-kept")
            EXPECT_EQ(sent.error, std::nullopt);
        else
            EXPECT_EQ(codeOf(sent.error), ImError::ChatroomNotFound) << sent.id;
    }
    EXPECT_EQ(alice.delegate.removals(), std::vector<std::string>{"tour: destroyed"});
    EXPECT_TRUE(bob.runUntil([&] { return bob.received("还在吗"); }));
    bob.send("<iq type='get' id='ask-tour' to='tour@conference.localhost'>"
             "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>");
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("id=\"ask-tour\""); }));
    EXPECT_FALSE(isResult(bob.receivedText(), "ask-tour")) << "made again: " << bob.receivedText();
    EXPECT_EQ(codeOf(join(alice, "kept")), ImError::AlreadyInChatroom);
}

// A room that will not take the account back after a reconnection (its owner gave it a password
// meanwhile) is a room the account is no longer in: the next join asks the room again rather than
// answering that the account is already there.
TEST_P(XmppRoomsThreadTest, ARoomThatRefusesTheRejoinCountsAsLeft)
{
    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    {
        XmppRawClient owner(server.port(), "owner@localhost/desk", "secret");
        ASSERT_TRUE(owner.waitForConnection());
        ASSERT_TRUE(makeRoom(owner, "vault", "")) << owner.receivedText();
        ASSERT_EQ(join(alice, "vault"), std::nullopt);
        // Kept over the server's restart, and closed to whoever comes without the password; who is
        // in stays in.
        owner.send("<iq type='set' id='lock' to='vault@conference.localhost'>"
                   "<query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
                   "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
                   "<field var='muc#roomconfig_persistentroom'><value>1</value></field>"
                   "<field var='muc#roomconfig_passwordprotectedroom'><value>1</value></field>"
                   "<field var='muc#roomconfig_roomsecret'><value>sesame</value></field>"
                   "</x></query></iq>");
        ASSERT_TRUE(owner.runUntil([&] { return owner.received("id=\"lock\""); }));
        ASSERT_TRUE(isResult(owner.receivedText(), "lock")) << owner.receivedText();
    }
    EXPECT_EQ(codeOf(join(alice, "vault")), ImError::AlreadyInChatroom);

    server.stop();
    ASSERT_EQ(server.start(), std::nullopt);
    // Until the account is back and refused, a join finds it in the room (or not logged in).
    bool askedAgain = spinUntil([&] { return codeOf(join(alice, "vault")) == ImError::ChatroomNotFound; },
                                std::chrono::seconds(90));
    EXPECT_TRUE(askedAgain) << "still taken as in the room: " << codeOf(join(alice, "vault"));
    EXPECT_EQ(alice.delegate.removals(), std::vector<std::string>{"vault: not taken back"});
}

// A room slow to answer after a reconnection (a slow link, a slow room service) is waited for while
// the server talks, and told as not taken back once the server has said nothing for a step's wait;
// what is said to it then fails at once, where the room would refuse it, and its late answer still
// takes the account back in.
TEST_P(XmppRoomsThreadTest, ARoomThatAnswersLateIsToldAndJoinedWhenItsAnswerComes)
{
    {
        XmppRawClient owner(server.port(), "owner@localhost/desk", "secret");
        ASSERT_TRUE(owner.waitForConnection());
        ASSERT_TRUE(makeRoom(owner, "kept", kPersistent)) << owner.receivedText();
    }
    HeldLink link(server.port());
    XmppParty alice(link.host());
    XmppTimeBounds bounds;
    bounds.answerWait = std::chrono::seconds(2);
    alice.transport->setTimeBounds(bounds);
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(join(alice, "kept"), std::nullopt);

    server.stop();
    link.holdEach("disco#info");
    ASSERT_EQ(server.start(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return link.held().find("kept@conference") != std::string::npos; },
                          std::chrono::seconds(90)));
    XmppRawClient bob(server.port(), "bob@localhost/desk", "secret");
    ASSERT_TRUE(bob.waitForConnection());
    // Three steps' waits of the server talking to the account, one word at a time.
    auto talkUntil = std::chrono::steady_clock::now() + 3 * bounds.answerWait;
    for (int said = 1; std::chrono::steady_clock::now() < talkUntil; ++said) {
        bob.send("<message type='chat' to='alice@localhost' id='talk-" + std::to_string(said) + "'><body>…</body></message>");
        ASSERT_TRUE(bob.runUntil([&] { return alice.delegate.received().size() == size_t(said); }));
    }
    EXPECT_TRUE(alice.delegate.removals().empty()) << "given up on while the server talked";
    size_t talked = alice.delegate.received().size();
    ASSERT_TRUE(spinUntil([&] { return !alice.delegate.removals().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(alice.delegate.removals(), std::vector<std::string>{"kept: not taken back"});
    alice.transport->send(roomMessage("while-out", "kept", "等一下"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 1; }));
    EXPECT_EQ(codeOf(alice.delegate.sent()[0].error), ImError::ChatroomNotFound);

    link.holdEach("");
    link.release();
    bob.send("<presence to='kept@conference.localhost/bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("code=\"110\""); })) << bob.receivedText();
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("kept@conference.localhost/alice"); })) << bob.receivedText();
    bob.send("<message type='groupchat' to='kept@conference.localhost' id='from-bob'><body>欢迎回来</body></message>");
    ASSERT_TRUE(bob.runUntil([&] { return alice.delegate.received().size() > talked; }));
    EXPECT_EQ(alice.delegate.received()[talked]->id(), "from-bob");
    alice.transport->send(roomMessage("back", "kept", "回来了"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 2; }));
    EXPECT_EQ(alice.delegate.sent()[1].error, std::nullopt);
    EXPECT_TRUE(bob.runUntil([&] { return bob.received("回来了"); }));
    EXPECT_EQ(alice.delegate.removals().size(), 1u);
}

// A room says its name as the account joins; a room that has none (a new one) gives an empty one.
TEST_P(XmppRoomsThreadTest, AJoinedRoomComesWithItsName)
{
    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    XmppRawClient owner(server.port(), "owner@localhost/desk", "secret");
    ASSERT_TRUE(owner.waitForConnection());
    ASSERT_TRUE(makeRoom(owner, "isles",
                         "<field var='muc#roomconfig_roomname'><value>海岛游 &amp; &lt;自由行&gt;</value></field>"))
        << owner.receivedText();

    ImChatroom room;
    ASSERT_EQ(join(alice, "isles", &room), std::nullopt);
    EXPECT_EQ(room, (ImChatroom{"isles", "海岛游 & <自由行>"}));
    EXPECT_EQ(codeOf(join(alice, "isles", &room)), ImError::AlreadyInChatroom);
    EXPECT_EQ(room.subject, "海岛游 & <自由行>");
    ASSERT_EQ(join(alice, "fresh", &room), std::nullopt);
    EXPECT_EQ(room, (ImChatroom{"fresh", ""}));
}

INSTANTIATE_TEST_SUITE_P(, XmppRoomsThreadTest, ::testing::Values(XmppServerKind::Prosody, XmppServerKind::Ejabberd),
                         [](const auto& info) { return nameOf(info.param); });
