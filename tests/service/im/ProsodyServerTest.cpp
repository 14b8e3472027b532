#include "service/im/ProsodyServer.h"

#include "support/LoopbackListener.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// PATH without prosody for the life of the object.
class PathWithoutProsody {
public:
    PathWithoutProsody() : saved_(std::getenv("PATH")) { ::setenv("PATH", "/nonexistent", 1); }
    ~PathWithoutProsody() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};


}  // namespace

TEST(ProsodyServerTest, StartsOnLoopbackRestartsOnTheSamePortAndStops)
{
    TempDataFolder folder;
    int port = 0;
    {
        ProsodyServer server(folder.path() + "/prosody");
        ASSERT_EQ(server.createAccount(ProsodyServer::kConciergeAccount, "secret"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        port = server.port();
        EXPECT_TRUE(ProsodyServer::isListening(port));
        EXPECT_EQ(server.host(), "127.0.0.1:" + std::to_string(port));

        server.kill();
        EXPECT_FALSE(ProsodyServer::isListening(port));
        ASSERT_EQ(server.start(), std::nullopt);
        EXPECT_EQ(server.port(), port);
        EXPECT_TRUE(ProsodyServer::isListening(port));
    }
    EXPECT_FALSE(ProsodyServer::isListening(port));  // destroying the server stopped prosody
}

// A start creates only the accounts the server is missing: one made before with the same password is
// left as it is (its file untouched), one whose password changed or that the server lost is made
// again, and after each start every account logs in with its password.
TEST(ProsodyServerTest, AStartCreatesOnlyTheAccountsThatAreMissing)
{
    TempDataFolder folder;
    const std::string accounts = folder.path() + "/prosody/data/localhost/accounts/";
    const std::string aliceFile = accounts + "alice.dat";
    const std::string bobFile = accounts + "bob%5fb.dat";
    auto startAndLogIn = [&](const std::vector<ProsodyServer::Account>& wanted) {
        ProsodyServer server(folder.path() + "/prosody");
        ASSERT_EQ(server.startWithAccounts(wanted), std::nullopt);
        for (const auto& [name, password] : wanted) {
            XmppParty party(server.host());
            EXPECT_EQ(party.login(name, password), std::nullopt) << name;
            party.logout();
        }
    };
    startAndLogIn({{"alice", "one"}, {"bob_b", "two"}});
    auto alice = std::filesystem::last_write_time(aliceFile);
    auto bob = std::filesystem::last_write_time(bobFile);

    startAndLogIn({{"alice", "one"}, {"bob_b", "two"}});
    EXPECT_EQ(std::filesystem::last_write_time(aliceFile), alice) << "made before: left as it is";
    EXPECT_EQ(std::filesystem::last_write_time(bobFile), bob);

    std::filesystem::remove(bobFile);
    startAndLogIn({{"alice", "changed"}, {"bob_b", "two"}});
    EXPECT_NE(std::filesystem::last_write_time(aliceFile), alice) << "a new password is set";
    EXPECT_TRUE(std::filesystem::exists(bobFile)) << "an account the server lost is made again";
}

TEST(ProsodyServerTest, MissingProsodyOrBadAccountNamesGiveAnError)
{
    TempDataFolder folder;
    ProsodyServer server(folder.path() + "/prosody");
    for (const char* name : {"", "a@b", "with space", "x/y"})
        EXPECT_NE(server.createAccount(name, "secret"), std::nullopt) << name;
    EXPECT_NE(server.createAccount("alice", ""), std::nullopt);

    PathWithoutProsody noProsody;
    std::optional<std::string> error = server.start();
    ASSERT_NE(error, std::nullopt);
    EXPECT_NE(error->find("not installed"), std::string::npos) << *error;
    EXPECT_FALSE(server.isRunning());
}

// The ports are picked before prosody binds them: another program may take one in between. Prosody
// would run on without it, and that program's answers must not pass for prosody's.
TEST(ProsodyServerTest, APortTakenBeforeProsodyBindsItIsNeverPassedOffAsProsodys)
{
    TempDataFolder folder;
    ProsodyServer server(folder.path() + "/prosody");
    ASSERT_EQ(server.createAccount("alice", "secret"), std::nullopt);  // picks the ports
    int taken = server.port();
    {
        LoopbackListener squatter(taken);
        ASSERT_TRUE(squatter.listening());
        // A first start picks other ports.
        ASSERT_EQ(server.start(), std::nullopt);
        EXPECT_NE(server.port(), taken);
        EXPECT_NE(server.httpPort(), taken);
    }

    // A restart keeps its ports, which the clients know: taken, it is an error.
    int port = server.port();
    server.kill();
    LoopbackListener squatter(port);
    ASSERT_TRUE(squatter.listening());
    std::optional<std::string> error = server.start();
    ASSERT_NE(error, std::nullopt);
    EXPECT_NE(error->find("taken by another program"), std::string::npos) << *error;
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.port(), port);
}

// Prosody's errors reach the person whole: each entry's own line, not a cut of the traceback below
// it, and only what the latest start logged.
TEST(ProsodyServerTest, ItsErrorsAreSaidWholeWithTheLogsPath)
{
    const std::string log =
        "Dec 13 07:09:46 startup\tinfo\tHello and welcome to Prosody version 0.12.3\n"
        "Dec 13 07:09:46 mod_posix\terror\tAnother Prosody instance seems to be running with PID 2197, quitting\n"
        "Dec 13 07:09:46 modulemanager\terror\tError initializing module 'posix' on 'localhost': "
        "/usr/lib/prosody/util/startup.lua:357: attempt to index a nil value (field 'main_thread')\n"
        "\tstack traceback:\n"
        "\t/usr/lib/prosody/core/hostmanager.lua:108: in function 'core.hostmanager.activate'\n"
        "Dec 13 07:09:47 portmanager\twarn\tError binding: address in use\n"
        "Dec 13 07:09:47 general\terror\tlast, without its line end";
    EXPECT_EQ(ProsodyServer::errorEntries(log, 5),
              (std::vector<std::string>{
                  "Dec 13 07:09:46 mod_posix\terror\tAnother Prosody instance seems to be running with PID 2197, quitting",
                  "Dec 13 07:09:46 modulemanager\terror\tError initializing module 'posix' on 'localhost': "
                  "/usr/lib/prosody/util/startup.lua:357: attempt to index a nil value (field 'main_thread')",
                  "Dec 13 07:09:47 general\terror\tlast, without its line end"}));
    EXPECT_EQ(ProsodyServer::errorEntries(log, 1).size(), 1u);
    EXPECT_TRUE(ProsodyServer::errorEntries("", 5).empty());
    EXPECT_TRUE(ProsodyServer::errorEntries("\terror\t\n\t\t\nno tabs error\n", 5).empty());

    TempDataFolder folder;
    ProsodyServer server(folder.path() + "/prosody");
    ASSERT_EQ(server.start(), std::nullopt);
    const std::string where = "(prosody's log: " + server.logFile() + ")";
    EXPECT_EQ(server.whatItSaid(), where);
    server.kill();
    std::ofstream(server.logFile(), std::ios::app) << "Dec 13 07:09:46 mod_posix\terror\tsomething broke\n";
    EXPECT_EQ(server.whatItSaid(), "prosody said:\n  Dec 13 07:09:46 mod_posix\terror\tsomething broke\n" + where);
    ASSERT_EQ(server.start(), std::nullopt);
    EXPECT_EQ(server.whatItSaid(), where) << "an earlier start's errors are not this one's";
}
