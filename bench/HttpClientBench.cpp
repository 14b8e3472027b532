// 100 sequential GETs to a local server that keeps its connections alive, each waited for as the
// `corvel` program and the fuzz harnesses wait: until its callback has run and no transfer is left
// in flight. Against the same 100 GETs through one reused libcurl easy handle in the same run.

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kRequests = 100;

class KeptAliveServer {
public:
    KeptAliveServer()
    {
        server_.set_tcp_nodelay(true);
        // stop() waits for idle connections to time out: keep that short.
        server_.set_keep_alive_timeout(1);
        server_.set_keep_alive_max_count(1000000);
        server_.Get("/json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"status":1,"data":{}})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            std::abort();
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~KeptAliveServer()
    {
        server_.stop();
        thread_.join();
    }
    KeptAliveServer(const KeptAliveServer&) = delete;
    KeptAliveServer& operator=(const KeptAliveServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/json"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

void BM_HttpClientSequentialGets(benchmark::State& state)
{
    KeptAliveServer server;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            auto client = HttpClient::create();
            client->get(
                server.url(), Value(), [&done](const Value&) { done = true; },
                [&done](const HttpError&) { done = true; });
            bool settled = RunLoop::main().spinUntil([&done] { return done && HttpClient::transfersInFlight() == 0; },
                                                     std::chrono::seconds(30));
            if (!settled) {
                state.SkipWithError("a request did not finish");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}
BENCHMARK(BM_HttpClientSequentialGets)->Unit(benchmark::kMillisecond);

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void BM_CurlEasySequentialGets(benchmark::State& state)
{
    KeptAliveServer server;
    CURL* easy = curl_easy_init();
    const std::string url = server.url();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discardBody);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("a request failed");
                curl_easy_cleanup(easy);
                return;
            }
        }
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}
BENCHMARK(BM_CurlEasySequentialGets)->Unit(benchmark::kMillisecond);

}  // namespace
