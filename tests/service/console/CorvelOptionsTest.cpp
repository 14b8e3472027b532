/*
 * Tests two parts of the console service: CorvelOptions, which turns a list of arguments into
 * fields or returns a false result and fills an error string, and CorvelDataFolder, which claims a
 * folder for the store. The options tests check parsed values, defaults and trimmed addresses, and
 * that each bad input gives an error starting with a given text. The data-folder tests run inside
 * a TempDataFolder. They check that take marks its folder with a marker file and keeps the
 * contents between runs unless fresh. They also check that take refuses folders holding other
 * files, lets only one holder in at a time, and reports folders it cannot make.
 */
#include "service/console/CorvelDataFolder.h"
#include "service/console/CorvelOptions.h"

#include "platform/foundation/DataFolder.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(CorvelOptionsTest, ReadsEveryOption)
{
    std::string error;
    // Both trailing slashes of "//" are expected to be stripped from the web host. Giving an API
    // host means no local service is started.
    auto options = CorvelOptions::parse({"--api-host", "10.0.0.2:8080", "--web-host", "https://m.corvel.com//",
                                         "--data", "/tmp/x", "--fresh", "--screen", "320x568", "--script", "road.txt"},
                                        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->apiHost, "10.0.0.2:8080");
    EXPECT_EQ(options->webHost, "https://m.corvel.com");
    EXPECT_FALSE(options->startsLocalService());
    EXPECT_EQ(options->dataFolder, "/tmp/x");
    EXPECT_TRUE(options->fresh);
    EXPECT_EQ(options->screenWidth, 320);
    EXPECT_EQ(options->screenHeight, 568);
    EXPECT_EQ(options->scriptFile, "road.txt");
    // imHost stays empty when --im-host is not given.
    EXPECT_EQ(options->imHost, "");

    for (auto [host, domain] : {std::pair{"chat.example.org:5222", "chat.example.org"},
                                std::pair{"127.0.0.1:40231", "localhost"}}) {
        options = CorvelOptions::parse({"--im-host", host}, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->imHost, host);
        EXPECT_EQ(options->imDomain(), domain);
    }

    // With only --port and --catalogue-site, startsLocalService is true. The screen falls back to
    // 375x667 because --screen is absent.
    options = CorvelOptions::parse({"--port", "9000", "--catalogue-site", "http://127.0.0.1:9001/"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 9000);
    EXPECT_EQ(options->catalogueSite, "http://127.0.0.1:9001");
    EXPECT_TRUE(options->startsLocalService());
    EXPECT_EQ(options->screenWidth, 375);
    EXPECT_EQ(options->screenHeight, 667);
}

TEST(CorvelOptionsTest, WrongOptionsSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Errors are matched by prefix only, so the message may carry more detail after the listed
    // text. For example, "80x" fails for not being a number, while "70000" is a number above 65535
    // and is quoted back.
    const Case cases[] = {
        {{"--colour"}, "unknown option \"--colour\""},
        {{"--data"}, "--data needs a value"},
        {{"--port", "70000"}, "--port takes a number from 0 to 65535, not \"70000\""},
        {{"--port", "80x"}, "--port takes a number"},
        {{"--screen", "375"}, "--screen takes WIDTHxHEIGHT"},
        {{"--screen", "0x667"}, "--screen takes WIDTHxHEIGHT"},
        {{"--api-host", "http://127.0.0.1:8080"}, "--api-host takes HOST:PORT"},
        {{"--api-host", "127.0.0.1"}, "--api-host takes HOST:PORT"},
        {{"--im-host", "xmpp://a:5222"}, "--im-host takes HOST:PORT of an XMPP server"},
        {{"--im-host"}, "--im-host needs a value"},
        {{"--web-host", "127.0.0.1:8080"}, "--web-host takes an http:// or https:// address"},
        {{"--web-host", "http:///"}, "--web-host takes an http:// or https:// address, not \"http:///\""},
        {{"--api-host", "a:1", "--web-host", "http://a:1", "--port", "8"}, "--port is for the local service"},
        {{"--catalogue-site", "127.0.0.1:9001"}, "--catalogue-site takes an http:// or https:// address"},
        {{"--api-host", "a:1", "--catalogue-site", "http://b:2"}, "--catalogue-site is for the local service's"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Streaming front() names the failing case on a mismatch; every case has at least one
        // argument.
        EXPECT_FALSE(CorvelOptions::parse(c.arguments, error)) << c.arguments.front();
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

TEST(CorvelOptionsTest, TheDataFolderLivesInTheUsersStateDirectory)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // The old value is saved so that it can be restored once the test has overwritten and then
    // removed the variable.
    std::string saved = state ? state : "";
    setenv("XDG_STATE_HOME", "/home/u/.state", 1);
    EXPECT_EQ(CorvelOptions::defaultDataFolder(), "/home/u/.state/corvel");
    unsetenv("XDG_STATE_HOME");
    // Without XDG_STATE_HOME, the folder falls back to HOME/.local/state/corvel, so HOME must be
    // set for this check to build its string.
    EXPECT_EQ(CorvelOptions::defaultDataFolder(), std::string(std::getenv("HOME")) + "/.local/state/corvel");
    if (state)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

// Each test gets its own temporary folder. The field folder points at a "corvel" subfolder that
// does not exist yet, so take has to create it.
class CorvelDataFolderTest : public ::testing::Test {
protected:
    // Replaces any existing file of that name with the given text.
    void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

    TempDataFolder temp;
    fs::path folder = fs::path(temp.path()) / "corvel";
    std::string error;
};

TEST_F(CorvelDataFolderTest, KeepsTheStoreBetweenRunsAndEmptiesItOnlyWhenFresh)
{
    // Taking the folder also makes it the DataFolder path and leaves the marker file inside it.
    ASSERT_TRUE(CorvelDataFolder::take(folder.string(), false, error)) << error;
    EXPECT_EQ(DataFolder::path(), folder.string());
    EXPECT_TRUE(fs::exists(folder / CorvelDataFolder::markerName));
    fs::create_directories(folder / "caches");
    write(folder / "caches" / "home.json", "{}");

    ASSERT_TRUE(CorvelDataFolder::take(folder.string(), false, error)) << error;
    EXPECT_TRUE(fs::exists(folder / "caches" / "home.json"));

    // A fresh take removes the store's contents but keeps the marker, so the folder stays
    // claimable by later runs.
    ASSERT_TRUE(CorvelDataFolder::take(folder.string(), true, error)) << error;
    EXPECT_FALSE(fs::exists(folder / "caches"));
    EXPECT_TRUE(fs::exists(folder / CorvelDataFolder::markerName)) << "still corvel's after a fresh start";
}

// Someone's own folder is neither emptied nor written into, with or without --fresh; an empty one
// becomes corvel's.
TEST_F(CorvelDataFolderTest, SomeoneElsesFolderIsLeftAsItIs)
{
    fs::create_directories(folder);
    write(folder / "thesis.txt", "years of work");
    // Both values of fresh must fail with the same message and leave the folder's files untouched
    // and unmarked.
    for (bool fresh : {true, false}) {
        EXPECT_FALSE(CorvelDataFolder::take(folder.string(), fresh, error)) << fresh;
        EXPECT_EQ(error, folder.string() + " holds files that corvel did not make, and is left as it is: give corvel "
                         "a new or empty folder with --data");
        EXPECT_TRUE(fs::exists(folder / "thesis.txt"));
        EXPECT_FALSE(fs::exists(folder / CorvelDataFolder::markerName));
    }

    // An existing but empty folder counts as corvel's and gets the marker.
    fs::path emptyFolder = fs::path(temp.path()) / "empty";
    fs::create_directories(emptyFolder);
    ASSERT_TRUE(CorvelDataFolder::take(emptyFolder.string(), false, error)) << error;
    EXPECT_TRUE(fs::exists(emptyFolder / CorvelDataFolder::markerName));
}

// The folder is held while the object lives, by this process as by any other: a second hold fails
// at once and names the folder; the folder is free again once the first lets go, also when a fresh
// start emptied it meanwhile.
TEST_F(CorvelDataFolderTest, OneHolderAtATime)
{
    auto first = CorvelDataFolder::take(folder.string(), true, error);
    ASSERT_TRUE(first) << error;
    // While first is alive, a second take fails even though it asks for a fresh start.
    EXPECT_FALSE(CorvelDataFolder::take(folder.string(), true, error));
    EXPECT_EQ(error, "another corvel is running on the data folder " + folder.string() +
                         "; end it first, or give this one another folder with --data");

    // Releasing first frees the folder for the next take.
    first.reset();
    EXPECT_TRUE(CorvelDataFolder::take(folder.string(), false, error)) << error;
}

TEST_F(CorvelDataFolderTest, AFolderThatCannotBeMadeIsAnError)
{
    // A regular file stands where a parent directory is needed, so the folder below it cannot be
    // created.
    write(fs::path(temp.path()) / "file", "x");
    EXPECT_FALSE(CorvelDataFolder::take((fs::path(temp.path()) / "file" / "corvel").string(), false, error));
    EXPECT_NE(error.find("cannot make the data folder"), std::string::npos) << error;
}
