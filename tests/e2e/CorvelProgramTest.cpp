/*
 * Runs the built corvel and corvel-service programs as child processes and checks their exit codes
 * and the exact text they print. Most tests go through the fixture, which writes a script into a
 * temporary folder and points corvel at a data folder inside it. ProgramRun then splits the output
 * into command and answer pairs. Tests that must act while a program is still alive use
 * RunningProgram or a raw fork and exec: they read the banner first, then close input so the
 * program sees end of input. Bad options or scripts are expected to exit with 2, and problems at
 * start with 1.
 */
#include "ProgramRun.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "service/im/ProsodyServer.h"
#include "support/LoopbackListener.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh TempDataFolder. dataFolder is derived from the same path that corvel()
// passes on with --data, so a test can look at what corvel wrote or refused to touch.
class CorvelProgramTest : public ::testing::Test {
protected:
    // The default options start on an empty store. ProgramRun::corvel appends --data and --script
    // after whatever is given here.
    ProgramRun corvel(const std::string& script, std::vector<std::string> options = {"--fresh"})
    {
        return ProgramRun::corvel(temp.path(), script, std::move(options));
    }

    TempDataFolder temp;
    // Declared after temp, so temp is already constructed and its path is valid when this
    // initializer runs; reordering the two members would break that.
    fs::path dataFolder = ProgramRun::dataFolderIn(temp.path());
};

} // namespace

TEST_F(CorvelProgramTest, HelpAndWrongOptions)
{
    ProgramRun help = ProgramRun::start(builtProgram("corvel"), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("usage: corvel [options]\n")) << help.out;
    EXPECT_NE(help.out.find("--fresh"), std::string::npos);

    // A --screen value that is not WIDTHxHEIGHT exits with 2 and repeats the usage after the
    // reason.
    ProgramRun wrong = ProgramRun::start(builtProgram("corvel"), {"--screen", "wide"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.starts_with("corvel: --screen takes WIDTHxHEIGHT")) << wrong.err;
    EXPECT_NE(wrong.err.find("usage: corvel"), std::string::npos);

    ProgramRun noScript = ProgramRun::start(builtProgram("corvel"), {"--script", "/nonexistent/road.txt"});
    EXPECT_EQ(noScript.exitCode, 2);
    EXPECT_EQ(noScript.err, "corvel: cannot read the script /nonexistent/road.txt: No such file or directory\n");

    // A script is read whole before the app starts: a line beyond the bound stops it there.
    fs::path endless = temp.path() + "/endless.txt";
    std::ofstream(endless) << "tap 跳过\n" << std::string(100000, 'a') << "\nquit\n";
    ProgramRun tooLong = ProgramRun::start(builtProgram("corvel"), {"--script", endless.string()});
    EXPECT_EQ(tooLong.exitCode, 2);
    EXPECT_EQ(tooLong.err, "corvel: line 2 of the script " + endless.string() + " is over 65536 bytes\n");
}

// What stops corvel at its start names the system's reason and what to do; a script that is a pipe
// (`--script <(...)`) is read as a file is.
TEST_F(CorvelProgramTest, StartingProblemsSayWhyAndAScriptMayBeAPipe)
{
    // Holds a loopback port open for the whole corvel run, so that corvel's --port cannot bind it.
    LoopbackListener taken;
    ASSERT_TRUE(taken.listening());
    const std::string port = std::to_string(taken.port());
    ProgramRun busy = corvel("quit\n", {"--fresh", "--port", port});
    // Closed only after corvel has ended, so the port stays taken for the entire run.
    taken.close();
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.err, "corvel: the local service cannot listen on 127.0.0.1:" + port + ": Address already in use; "
                        "give another port with --port, or leave --port out for a free one\n");

    ProgramRun folder = ProgramRun::start(builtProgram("corvel"), {"--script", temp.path()});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err, "corvel: the script " + temp.path() + " is a folder; give a file of commands, one a line\n");

    const fs::path pipe = fs::path(temp.path()) / "script.fifo";
    // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
    // thread while corvel opens the pipe as its script.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(pipe) << "background\nquit\n"; });
    ProgramRun piped = ProgramRun::start(builtProgram("corvel"), {"--fresh", "--data", dataFolder.string(), "--script",
                                                                  pipe.string()});
    // Joined after corvel has exited; by then corvel has opened and read the pipe, so the writer
    // is no longer blocked.
    writer.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_NE(piped.answerTo("background").find("phone: the app is in the background"), std::string::npos) << piped.out;
}

TEST_F(CorvelProgramTest, AScriptRunsLineByLineAndErrorsDoNotStopIt)
{
    // Contains a comment, an unknown command, and a command after quit, to show that errors are
    // answered and passed over while quit ends the run.
    ProgramRun run = corvel("# a comment\n"
                            "fly to the moon\n"
                            "background\n"
                            "foreground\n"
                            "help\n"
                            "quit\n"
                            "background\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("data in " + dataFolder.string()), std::string::npos) << run.out;

    auto answers = run.answers();
    std::vector<std::string> commands;
    for (const auto& [command, answer] : answers)
        commands.push_back(command);
    // The first entry, with an empty command, is what corvel prints before any command. The
    // background line after quit never appears.
    EXPECT_EQ(commands, (std::vector<std::string>{"", "# a comment", "fly to the moon", "background", "foreground",
                                                  "help", "quit"}))
        << "nothing runs after quit";
    EXPECT_EQ(run.answerTo("# a comment"), "");
    EXPECT_EQ(run.answerTo("fly to the moon"), "error: unknown command \"fly\"; `help` lists the commands\n\n");
    EXPECT_NE(run.answerTo("background").find("phone: the app is in the background"), std::string::npos);
    EXPECT_EQ(run.answerTo("foreground").find("phone: the app is in the background"), std::string::npos);
    EXPECT_NE(run.answerTo("help").find("  tap TEXT "), std::string::npos);
    EXPECT_TRUE(fs::exists(dataFolder / ".corvel-data"));
}

// A NUL in a line cuts neither the echo nor the answer.
TEST_F(CorvelProgramTest, ALineWithANulIsPrintedWhole)
{
    // The length 22 is given explicitly because of the embedded NUL: 4 for "tap ", 3 for 跳, 1 for
    // the NUL, 3 for 过, 5 for " here", 1 for the newline, and 5 for "quit\n". Without it the
    // string would end at the NUL.
    ProgramRun run = corvel(std::string("tap 跳\0过 here\nquit\n", 22));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("> tap 跳\\x00过 here\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("error: nothing on the screen shows \"跳\\x00过 here\"\n"), std::string::npos) << run.out;
}

// An endless line on standard input is passed over, said so, and the next command runs.
TEST_F(CorvelProgramTest, ALineBeyondTheBoundIsPassedOver)
{
    // 3 << 20 is 3145728 bytes, far over the bound. Read from standard input rather than a script,
    // the line is skipped instead of stopping the program.
    ProgramRun run = ProgramRun::start(builtProgram("corvel"),
                                       {"--fresh", "--data", dataFolder.string()},
                                       std::string(3 << 20, 'a') + "\nbackground\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("error: a line of more than 65536 bytes is no command; it was passed over\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find("aaaa"), std::string::npos) << "not a byte of it echoed";
    EXPECT_NE(run.answerTo("background").find("phone: the app is in the background"), std::string::npos);
}

TEST_F(CorvelProgramTest, TheEndOfInputEndsTheProgramAndStdinFollowsTheScript)
{
    fs::path file = fs::path(temp.path()) / "script.txt";
    std::ofstream(file) << "background\n";
    ProgramRun run = ProgramRun::start(builtProgram("corvel"),
                                       {"--fresh", "--data", dataFolder.string(), "--script", file.string()},
                                       "foreground\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto answers = run.answers();
    // Three entries: the starting screen, background from the script, then foreground from
    // standard input. With no quit, end of input ends the run with 0.
    ASSERT_EQ(answers.size(), 3u) << run.out;
    EXPECT_EQ(answers[1].first, "background");
    EXPECT_EQ(answers[2].first, "foreground");
}

// Someone's own folder is left as it is, whether the start is fresh or not.
TEST_F(CorvelProgramTest, SomeoneElsesFolderIsRefused)
{
    // A file corvel did not make marks the folder as someone else's. Both loop passes, fresh and
    // kept, must refuse it, print nothing on stdout, and leave only notes.txt.
    fs::create_directories(dataFolder);
    std::ofstream(dataFolder / "notes.txt") << "mine";
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--fresh"}, std::vector<std::string>{}}) {
        ProgramRun run = corvel("quit\n", options);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "corvel: " + dataFolder.string() + " holds files that corvel did not make, and is left as "
                           "it is: give corvel a new or empty folder with --data\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dataFolder), {}),
              std::vector<fs::path>{dataFolder / "notes.txt"});
}

// While one corvel runs on a folder, a second one on it stops at once, before it touches anything,
// and says which folder is taken; the first runs on.
TEST_F(CorvelProgramTest, ASecondCorvelOnTheSameFolderStopsAtOnce)
{
    RunningProgram first(builtProgram("corvel"), {"--fresh", "--data", dataFolder.string()});
    ASSERT_TRUE(first.started());
    // Reading the banner waits until the first corvel has printed it, before any second corvel is
    // started.
    std::string banner = first.readLine();
    EXPECT_TRUE(banner.starts_with("Corvel (柯维尔): ")) << banner;

    for (const std::vector<std::string>& options : {std::vector<std::string>{"--fresh"}, std::vector<std::string>{}}) {
        ProgramRun second = corvel("background\nquit\n", options);
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.err, "corvel: another corvel is running on the data folder " + dataFolder.string() +
                                  "; end it first, or give this one another folder with --data\n");
        EXPECT_EQ(second.out, "");
    }
    EXPECT_TRUE(fs::exists(dataFolder / "messaging" / "prosody.cfg.lua")) << "the first one's files are still there";

    // Closing input after the commands lets the first corvel reach end of input. readRest then
    // returns only at EOF, and wait collects its status.
    first.write("background\nquit\n");
    first.closeInput();
    std::string rest = first.readRest();
    int status = first.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(rest.find("phone: the app is in the background"), std::string::npos) << rest;
}

// corvel-service runs until it is told to stop, answering the app API on the port it prints.
TEST(CorvelServiceTest, ListensOnTheGivenPortAndStopsOnSigterm)
{
    // Everything the child needs is made before the fork: it only execs.
    const std::string program = builtProgram("corvel-service");
    // The child's stdout goes into this pipe. The first line it prints carries the port, which is
    // chosen by the system since --port is 0.
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execl(program.c_str(), program.c_str(), "--port", "0", static_cast<char*>(nullptr));
        // Reached only if execl fails; 127 tells that apart from the service's own exit codes.
        _exit(127);
    }
    // The parent closes its copy of the write end, so fgets sees EOF instead of blocking if the
    // child dies before printing.
    close(output[1]);
    FILE* out = fdopen(output[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::string banner(line);
    const std::string prefix = "corvel-service listening on http://127.0.0.1:";
    ASSERT_TRUE(banner.starts_with(prefix)) << banner;

    // An unsigned request is answered with the error envelope of a missing parameter.
    std::string host = banner.substr(std::string("corvel-service listening on ").size());
    std::string url = host.substr(0, host.find('\n')) + "/api/index/index.json";
    Value reply;
    bool answered = false;
    // Both callbacks set answered, so the wait below ends on success or failure alike. A failure
    // is also recorded as a test failure.
    HttpClient::create()->get(url, Value(), [&](const Value& r) { reply = r, answered = true; },
                              [&](const HttpError& e) { ADD_FAILURE() << e.description(), answered = true; });
    EXPECT_TRUE(spinUntil([&] { return answered; }));
    EXPECT_EQ(reply["e"]["code"].description(), "1001");

    // The test expects SIGTERM to produce a normal exit with status 0, not death by the signal.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(out);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// However corvel ends, the Prosody it started ends with it: killed outright, it cannot stop prosody
// itself, and prosody still hears of it.
TEST(CorvelProgramKillTest, AKilledCorvelTakesItsMessagingServerWithIt)
{
    TempDataFolder temp;
    // The program is kept attached so that it can be killed while it is running.
    RunningProgram corvel(builtProgram("corvel"), {"--fresh", "--data", ProgramRun::dataFolderIn(temp.path())});
    ASSERT_TRUE(corvel.started());
    std::smatch port;
    std::string banner = corvel.readLine();
    ASSERT_TRUE(std::regex_search(banner, port, std::regex("chat \\(XMPP\\) 127\\.0\\.0\\.1:([0-9]+),"))) << banner;
    int messagingPort = std::stoi(port[1]);
    EXPECT_TRUE(ProsodyServer::isListening(messagingPort));

    // SIGKILL cannot be caught, so corvel gets no chance to stop Prosody. The check below expects
    // Prosody to stop listening anyway, within up to 60 seconds.
    corvel.kill(SIGKILL);
    corvel.wait();
    EXPECT_TRUE(spinUntil([&] { return !ProsodyServer::isListening(messagingPort); }, std::chrono::seconds(60)));
}
