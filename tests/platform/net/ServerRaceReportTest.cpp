#include "LocalServer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

#if defined(__SANITIZE_THREAD__)
// Nothing CI does about cpp-httplib (a library built without ThreadSanitizer, which calls our server
// handlers) may hide a race in those handlers: a suppression naming the library would. Two requests
// meet in a handler that counts them without a lock, a data race whose report must come out.
void raceInAHandler()
{
    LocalServer local;
    int unguarded = 0;
    std::atomic<int> arrived{0};
    local.server.Get("/race", [&](const httplib::Request&, httplib::Response& response) {
        ++unguarded;
        // Relaxed: the two handlers wait for each other without ordering their writes.
        arrived.fetch_add(1, std::memory_order_relaxed);
        while (arrived.load(std::memory_order_relaxed) < 2)
            std::this_thread::yield();
        response.set_content("{}", "application/json");
    });
    local.start();
    int replies = 0;
    auto first = HttpClient::create();
    auto second = HttpClient::create();
    for (const auto& client : {first, second})
        client->get(local.url("/race"), Value(), [&](const Value&) { ++replies; }, [&](const HttpError&) { ++replies; });
    RunLoop::main().spinUntil([&] { return replies == 2; });
}
#endif

TEST(ServerRaceReportThreadTest, ARaceInAServerHandlerIsStillReported)
{
#if defined(__SANITIZE_THREAD__)
    // The child runs this program again with the options of CI (any suppressions included), and
    // stops at the first report whatever they say about halting.
    const char* options = std::getenv("TSAN_OPTIONS");
    ::setenv("TSAN_OPTIONS", ((options ? std::string(options) + ":" : std::string()) + "halt_on_error=1").c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(raceInAHandler(), "ThreadSanitizer: data race");
#else
    GTEST_SKIP() << "only a build with ThreadSanitizer reports races";
#endif
}

} // namespace
