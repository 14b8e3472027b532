#include "core/base/AppConfig.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImVoiceBody.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/net/HttpClient.h"
#include "platform/net/LocalServer.h"
#include "platform/web/ScriptRuntime.h"
#include "platform/web/ScriptThread.h"
#include "service/console/ConsoleScreen.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Work held on another thread cannot finish within a bounded settle, which then says so; once let
// go, settling waits until what it posted has run.
TEST(ConsoleScreenThreadTest, SettlingWaitsForBackgroundQueuesAndPageScripts)
{
    auto script = std::make_shared<ScriptThread>([](ScriptThread& thread) {
        return std::make_unique<ScriptRuntime>(thread, ScriptRuntime::Host{});
    });
    DispatchQueue queue("settle");
    int arrived = 0;
    auto arrive = [&arrived] { MainQueue::post([&arrived] { ++arrived; }); };

    Semaphore releaseQueue;
    queue.async([&] {
        releaseQueue.wait();
        arrive();
    });
    EXPECT_FALSE(ConsoleScreen::settle(100ms)) << "a queue's task is on its way";
    releaseQueue.signal();
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(arrived, 1);

    Semaphore releaseScript;
    script->post([&](ScriptRuntime&) {
        releaseScript.wait();
        arrive();
    });
    EXPECT_FALSE(ConsoleScreen::settle(100ms)) << "a page's script is on its way";
    releaseScript.signal();
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(arrived, 2);

    // A page's short timer (one polling for the bridge) is work about to happen; a long one is not.
    script->postAfter(20ms, [&](ScriptRuntime&) { arrive(); });
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(arrived, 3);
    uint64_t later = script->postAfter(1h, [&](ScriptRuntime&) { arrive(); });
    EXPECT_TRUE(ConsoleScreen::settle());
    script->cancel(later);

    // A script waiting for a person's answer keeps nothing busy.
    ScriptThread::Answer answer;
    script->post([&](ScriptRuntime&) {
        script->waitForAnswer(0, [&](ScriptThread::Answer give) { MainQueue::post([&, give] { answer = give; }); });
        arrive();
    });
    EXPECT_TRUE(spinUntil([&] { return bool(answer); }));
    EXPECT_TRUE(ConsoleScreen::settle());
    // Nor does what waits behind it (the console's own check that a tap's script has run).
    script->post([&](ScriptRuntime&) { arrive(); });
    EXPECT_TRUE(ConsoleScreen::settle(1s)) << "work queued behind a dialog runs only once it is answered";
    EXPECT_EQ(arrived, 3);
    answer(true);
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(arrived, 5);
    script->stop();
}

// A slow server: the screen is shown once the rest of the app is idle and the request has had a
// moment, with the request still under way; its answer comes to the next settling.
TEST(ConsoleScreenThreadTest, SettlingGivesASlowServerOnlyAMoment)
{
    LocalServer slow;
    Semaphore release;
    slow.server.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        release.wait();
        response.set_content("{}", "application/json");
    });
    slow.start();
    bool answered = false;
    auto client = HttpClient::create();
    client->get(slow.url("/slow"), Value(), [&](const Value&) { answered = true; }, [&](const HttpError&) { answered = true; });

    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(HttpClient::transfersInFlight(), 1u) << "the request is still under way";
    EXPECT_FALSE(answered);
    release.signal();
    EXPECT_TRUE(spinUntil([&] { return HttpClient::transfersInFlight() == 0; }));
    EXPECT_TRUE(answered);
}

// A long download of the chat counts as a request does: once nothing has begun or ended for a
// moment the screen shows, the download still under way; it comes to a later settling.
TEST(ConsoleScreenThreadTest, SettlingGivesALongDownloadOnlyAMoment)
{
    TempDataFolder data;
    ImClient::shared().reset();
    ImChatService& chat = ImClient::shared().chatService();
    auto server = ScriptedImTransport::shared();
    chat.setContacts({std::string(AppConfig::conciergeAccount)});  // whose voice comes down by itself
    chat.loginAsync("traveller", "secret", nullptr);
    ASSERT_TRUE(spinUntil([&] { return chat.isLoggedIn(); }));
    server->putFile("http://files/v1", Data{{'#', '!', 'A', 'M', 'R', '\n'}});
    ImAttachment voice;
    voice.remoteUrl = "http://files/v1";
    auto message = std::make_shared<ImMessage>();
    message->setSender(std::string(AppConfig::conciergeAccount));
    message->setBodies({std::make_shared<ImVoiceBody>(voice)});
    server->holdNextDownload();
    server->receiveMessage(message);
    ASSERT_TRUE(spinUntil([&] { return chat.downloadsInFlight() == 1; }));

    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(chat.downloadsInFlight(), 1u) << "the download is still under way";
    server->finishDownload("http://files/v1");
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_EQ(chat.workInFlight(), 0u);
    ImClient::shared().reset();
}

TEST(ConsoleScreenThreadTest, SettlingRunsDelayedWorkDueWithinAMomentButNotRepeatingTimers)
{
    bool ran = false;
    MainQueue::postAfter(0.02, [&ran] { ran = true; });
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_TRUE(ran);

    int ticks = 0;
    auto timer = Timer::scheduled(0.01, true, [&ticks] { ++ticks; });
    EXPECT_TRUE(ConsoleScreen::settle(10s)) << "a repeating timer never lets the app be idle otherwise";
    timer->invalidate();
    RunLoop::main().discardDelayedWork();
}

}  // namespace
