#include "ProgramRun.h"

#include "support/MainLoop.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How soon a command answers, whatever the messaging server does: a command gives work that does not
// move a moment and a relaunch two more, and the wait this guards against was 15 seconds. The bound
// leaves room for a loaded machine and the sanitizers' slower builds, so that only that wait fails.
constexpr std::chrono::seconds kAnswerBound{9};

// A corvel whose commands are given one at a time: each is followed by `help quit`, whose one line
// marks where its answer ends.
class Conversation {
public:
    explicit Conversation(RunningProgram& corvel) : corvel_(corvel) {}

    std::string answer(const std::string& command)
    {
        // A program that ended reads as empty lines: the bound ends the wait for it.
        constexpr int kMostLines = 5000;
        corvel_.write(command + "\nhelp quit\n");
        std::string text;
        for (int count = 0; count < kMostLines; ++count) {
            std::string line = corvel_.readLine();
            if (line == "> help quit") {
                corvel_.readLine();
                break;
            }
            if (line != "> " + command)
                text += line + "\n";
        }
        return text;
    }

    // Past the welcome pages, logged in, in the chat with the concierge, typing.
    void openChat()
    {
        answer("screen");
        for (const char* step : {"tap 跳过", "tab 我的", "tap 登录 / 注册", "fill mobile 13800000001",
                                 "fill password secret", "tap 立即登录", "chat", "tap 输入新消息"})
            answer(step);
    }

private:
    RunningProgram& corvel_;
};

// Stops the messaging server where it is, and lets it go on again however the test ends.
class Frozen {
public:
    // The stop takes effect once the server is next scheduled: this waits (bounded) until it has.
    explicit Frozen(pid_t pid) : pid_(pid)
    {
        ::kill(pid_, SIGSTOP);
        spinUntil([this] { return holds(); }, std::chrono::seconds(30));
    }
    ~Frozen() { thaw(); }
    // Whether the server is still stopped (its state in /proc/PID/stat is T): only a stopped one
    // shows what the test is about.
    bool holds() const { return state().substr(0, 3) == " T "; }
    // The server's line of /proc/PID/stat after its name: its state first.
    std::string state() const
    {
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(pid_) + "/stat"), stat);
        size_t end = stat.rfind(')');
        return end == std::string::npos ? "(gone)" : stat.substr(end + 1, 40);
    }
    void thaw()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_;
};

// With the messaging server stopped where it is (as a hung server is) and a message of the person's
// waiting for it, every command answers within a moment and shows what the app shows; the commands
// that need the server say that it does not answer. The app started again in the meantime shows what
// waited as failed, and a retry sends it once the server runs again.
TEST(ChatFaultsProgramTest, EveryCommandAnswersWhileTheServerIsStopped)
{
    TempDataFolder temp;
    const std::string data = ProgramRun::dataFolderIn(temp.path());
    RunningProgram corvel(builtProgram("corvel"), {"--fresh", "--data", data});
    ASSERT_TRUE(corvel.started());
    Conversation talk(corvel);
    talk.openChat();
    ASSERT_TRUE(shows(talk.answer("screen"), "bar: \"管家会话\""));

    pid_t prosody = 0;
    std::ifstream(data + "/messaging/prosody.pid") >> prosody;
    ASSERT_GT(prosody, 0);
    Frozen frozen(prosody);
    ASSERT_TRUE(frozen.holds()) << frozen.state();

    const std::vector<std::string> commands = {
        "type 服务器停了吗", "send", "screen", "type 还在吗", "send", "message 在的", "chat read", "room-enter lobby",
        "back", "tab 我的", "chat", "tap 输入新消息", "tree", "back", "room lobby", "back", "relaunch"};
    std::vector<std::string> slow;
    std::string sent;
    for (const std::string& command : commands) {
        auto start = Clock::now();
        std::string answer = talk.answer(command);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (took >= kAnswerBound)
            slow.push_back(command + " took " + std::to_string(took.count()) + " ms");
        if (command == "send" && sent.empty())
            sent = answer;
        ASSERT_TRUE(frozen.holds()) << "something else let the messaging server go on, before " << command << ": " << frozen.state();
        if (command.starts_with("message") || command.starts_with("chat read") || command.starts_with("room")) {
            EXPECT_TRUE(shows(answer, "the messaging server at 127.0.0.1:")) << command << "\n" << answer;
        }
    }
    EXPECT_EQ(slow, std::vector<std::string>{});
    EXPECT_TRUE(shows(sent, "me: 服务器停了吗")) << sent;
    EXPECT_FALSE(shows(sent, "服务器停了吗 (failed)")) << "it waits for the server, which may come back\n" << sent;

    // What was waiting when the app ended shows failed after its start: retried, it goes.
    frozen.thaw();
    talk.answer("chat");
    talk.answer("retry 服务器停了吗");
    talk.answer("retry 还在吗");
    std::string read = talk.answer("chat read");
    EXPECT_TRUE(shows(read, "me: 服务器停了吗 (read)")) << read;
    EXPECT_TRUE(shows(read, "me: 还在吗 (read)")) << read;
    talk.answer("quit");
}

// With the whole data folder (the messaging server's with it) on a disk that fills up, every command
// still answers within a moment, as with the server stopped, and the concierge's read mark shows
// though the history cannot keep it.
TEST(ChatFaultsProgramTest, EveryCommandAnswersWithTheDataFolderOnAFullDisk)
{
    SmallDisk disk(40 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    RunningProgram corvel(builtProgram("corvel"), {"--fresh", "--data", disk.path() + "/data"});
    ASSERT_TRUE(corvel.started());
    Conversation talk(corvel);
    talk.openChat();
    talk.answer("type 你好");
    ASSERT_TRUE(shows(talk.answer("send"), "me: 你好"));
    disk.fill();

    std::vector<std::string> slow;
    std::string first;
    for (std::string command : {"message 您好", "message 第二条", "chat read", "screen"}) {
        auto start = Clock::now();
        std::string answer = talk.answer(command);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (took >= kAnswerBound)
            slow.push_back(command + " took " + std::to_string(took.count()) + " ms");
        if (first.empty())
            first = answer;
    }
    EXPECT_EQ(slow, std::vector<std::string>{});
    EXPECT_TRUE(shows(first, "me: 你好 (read)")) << first;
    EXPECT_TRUE(shows(first, "管家 小柯: 您好")) << first;
    disk.giveBack();
    talk.answer("quit");
}

// A person types what XML cannot carry (a NUL, a bell, an escape): the chat says that it took them
// out, and shows, keeps and sends the rest, which the server takes and the concierge reads.
TEST(ChatFaultsProgramTest, ControlCharactersLeaveTheSameTextOnScreenAndOnTheWire)
{
    TempDataFolder temp;
    RunningProgram corvel(builtProgram("corvel"), {"--fresh", "--data", ProgramRun::dataFolderIn(temp.path())});
    ASSERT_TRUE(corvel.started());
    Conversation talk(corvel);
    talk.openChat();
    talk.answer(std::string("type nul\0byte \x07" "bell \x1b[1mbold", 28));
    std::string sent = talk.answer("send");
    EXPECT_TRUE(shows(sent, "overlay: 消息中无法发送的控制字符已去掉")) << sent;
    EXPECT_TRUE(shows(sent, "me: nulbyte bell [1mbold")) << sent;
    EXPECT_FALSE(shows(sent, "\\x")) << "no control character is left to show\n" << sent;
    std::string read = talk.answer("chat read");
    EXPECT_TRUE(shows(read, "me: nulbyte bell [1mbold (read)")) << read;

    // The field is empty again, and the chat hides the tabs: each says so in a person's words.
    EXPECT_TRUE(shows(talk.answer("send"), "error: the field is empty, and the keyboard's Send key stays off"));
    EXPECT_TRUE(shows(talk.answer("tab 我的"), "error: this screen hides the tabs: go `back` until they show"));
    talk.answer("quit");
}

}  // namespace
