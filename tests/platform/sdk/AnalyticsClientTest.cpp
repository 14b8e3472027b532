/*
 * Tests the shared AnalyticsClient: its in-memory record of calls and events, and the optional log
 * file where it writes each call as one JSON line. readJsonLines parses such a file back line by
 * line and fails the test on any line that is not valid JSON. The fixture resets the singleton
 * around each test and gives it a temporary folder for log files. The tests cover call order
 * before and after start, JSON escaping, turning logging on and off, an unwritable path and
 * concurrent tracking from four threads.
 */
#include "platform/sdk/AnalyticsClient.h"

#include "support/TempDataFolder.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace {

// Returns one Value per line, in file order; a missing file gives an empty vector because the
// first getline fails.
std::vector<Value> readJsonLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<Value> lines;
    std::string line;
    while (std::getline(file, line)) {
        std::string error;
        lines.push_back(Value::fromJson(line, &error));
        // A non-empty error fails the test but reading goes on, and the bad line is printed.
        EXPECT_EQ(error, "") << line;
    }
    return lines;
}

class AnalyticsClientTest : public ::testing::Test {
protected:
    void SetUp() override { client.reset(); }
    void TearDown() override { client.reset(); }

    AnalyticsClient& client = AnalyticsClient::shared();
    // The folder in which the log tests create their files.
    TempDataFolder folder;
};

TEST_F(AnalyticsClientTest, KeepsStartAndEventsInOrder)
{
    AnalyticsConfig& config = AnalyticsConfig::shared();
    config.setApplicationKey("0123456789abcdef01234567");
    config.setDistributionChannel("App Store");

    // An event tracked before start is still kept, both as a call and in events().
    client.trackEvent("Corvel_Early");
    client.reportVersion("1.3.4");
    client.start(config);
    client.trackEvent("Corvel_Homepage_view");
    client.trackEvent("Corvel_Push_Click", {{"ArticleID", "7"}, {"ArticleName", "西藏"}});

    std::vector<std::string> names;
    for (const RecordedCall& call : client.calls())
        names.push_back(call.name);
    // Calls come back in the order they were made, so start sits between the events rather than
    // first.
    EXPECT_EQ(names, (std::vector<std::string>{"trackEvent", "reportVersion", "start", "trackEvent", "trackEvent"}));
    EXPECT_EQ(client.calls()[1].arguments, Value::Array{"1.3.4"});
    // start records the key and the channel read from the config.
    EXPECT_EQ(client.calls()[2].arguments, (Value::Array{"0123456789abcdef01234567", "App Store"}));

    // events() holds only trackEvent calls; reportVersion and start are absent.
    std::vector<AnalyticsEvent> expected = {
        {"Corvel_Early", {}},
        {"Corvel_Homepage_view", {}},
        {"Corvel_Push_Click", {{"ArticleID", "7"}, {"ArticleName", "西藏"}}},
    };
    EXPECT_EQ(client.events(), expected);
}

TEST_F(AnalyticsClientTest, LogFileHoldsOneReadableJsonLinePerCall)
{
    const std::string path = folder.path() + "/analytics.jsonl";
    ASSERT_TRUE(client.setLogFile(path));
    client.reportVersion("1.3.4");
    // The value holds a newline and quotes, so the entry stays on one line only if the log escapes
    // them.
    client.trackEvent("Corvel_Push_Click", {{"ArticleName", "line\nbreak \"quoted\""}});

    std::vector<Value> lines = readJsonLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["call"], Value("reportVersion"));
    EXPECT_EQ(lines[0]["arguments"], Value::array({"1.3.4"}));
    // Each line also carries a numeric time next to the call name and its arguments.
    EXPECT_TRUE(lines[0]["time"].isNumber());
    EXPECT_EQ(lines[1]["arguments"],
              Value::array({"Corvel_Push_Click", Value::dictionary({{"ArticleName", "line\nbreak \"quoted\""}})}));

    // Logging goes on appending after a restart of the log, and stops with an empty path.
    ASSERT_TRUE(client.setLogFile(path));
    client.trackEvent("Corvel_Booking_Click");
    ASSERT_TRUE(client.setLogFile(""));
    client.trackEvent("Corvel_Not_Logged");
    lines = readJsonLines(path);
    // 3 = the 2 earlier lines + 1 after reopening; the event tracked after the empty path is
    // absent.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["arguments"], Value::array({"Corvel_Booking_Click"}));
}

TEST_F(AnalyticsClientTest, AnUnwritableLogFileIsReportedAndEventsAreStillKept)
{
    // The parent folder does not exist and setLogFile does not create it, so it returns false.
    EXPECT_FALSE(client.setLogFile(folder.path() + "/missing-folder/analytics.jsonl"));
    client.trackEvent("Corvel_Homepage_view");
    // Keeping events does not depend on logging.
    EXPECT_EQ(client.events().size(), 1u);
}

TEST_F(AnalyticsClientTest, EventsFromManyThreadsAreAllKeptAndLoggedWholeLines)
{
    const std::string path = folder.path() + "/analytics.jsonl";
    ASSERT_TRUE(client.setLogFile(path));
    const int perThread = 100;
    std::vector<std::thread> threads;
    // Four threads each track 100 events named after the thread, with attribute i.
    for (int t = 0; t < 4; ++t) {
        // t is captured by value so each thread keeps its own number; everything else is captured
        // by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                client.trackEvent("Corvel_Thread_" + std::to_string(t), {{"i", std::to_string(i)}});
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(client.events().size(), 4u * perThread);
    std::set<std::string> seen;
    for (const Value& line : readJsonLines(path))
        seen.insert(line["arguments"].at(0).asString() + "/" + line["arguments"].at(1)["i"].asString());
    EXPECT_EQ(seen.size(), 4u * perThread);
}

}  // namespace
