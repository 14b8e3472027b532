#include "service/im/ProsodyServer.h"

#include "support/TempDataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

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
