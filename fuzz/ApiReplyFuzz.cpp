// Replies of the app API come from a server the app does not control. The input is the body of every
// reply: a local server answers each request of the home page, booking and online-check models with
// it, and the records those models build are read as the screens read them. Nothing may crash, and a
// reply that is not a success must leave the kept home page as it was.

#include "ScratchFolder.h"

#include "app/booking/BookModel.h"
#include "app/booking/BookProductModel.h"
#include "app/booking/BookValueReading.h"
#include "app/home/HomePageModel.h"
#include "app/startup/OnlineModel.h"
#include "app/startup/UpdateOfferRule.h"
#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/base/TextInteger.h"
#include "core/store/StorageCenter.h"
#include "core/store/UserInfoModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Answers every GET with the body of the input being run.
class ReplyServer {
public:
    ReplyServer()
    {
        // Headers and body go out in two writes: without this, each reply waits for a delayed ACK.
        server_.set_tcp_nodelay(true);
        // One request per connection, as the tests' servers do: with kept-alive connections the
        // replies of this harness were each held up for a second.
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            response.set_content(body_, "application/json; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            std::abort();
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~ReplyServer()
    {
        server_.stop();
        listener_.join();
    }
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    void setBody(std::string body)
    {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread listener_;
    int port_ = 0;
    std::mutex mutex_;
    std::string body_;
};

// What the screens read of the records built from a payload.
void readRecords(const Value& data)
{
    auto home = std::make_shared<HomePageModel>();
    home->formatCustomData(data);
    for (const Value& list : {data, data["dests"], data["cities"], data["article"], data["focus"]}) {
        for (const Value& item : list.asArray()) {
            (void)BookProductModel::initWithCustomData(item)->title();
            (void)ProductModel::initWithCustomData(item)->openUrl();
            (void)ArticleModel::initWithCustomData(item)->layoutType();
            (void)BookValueReading::integerValue(item["id"]);
            (void)BookValueReading::optionalText(item["name"]);
            (void)textIntegerValue(item["id"].description());
        }
    }
    (void)UserInfoModel::initWithCustomData(data)->imAccount();
}

void readUpdateOffer(const Value& reply)
{
    VersionModel offer(reply["version"]);
    (void)UpdateOfferRule::shouldOffer(offer, reply["notice"], 1.7e9);
    (void)UpdateOfferRule::noticeFor(offer, "2026-12-12");
    (void)UpdateOfferRule::secondActionTitle(offer);
}

void loadEveryModel()
{
    auto home = std::make_shared<HomePageModel>();
    home->loadData();
    home->loadMoreData();
    home->checkIndexUpdate();
    std::make_shared<BookModel>()->getConds();
    std::make_shared<BookProductModel>()->loadProducts(Value::dictionary({{"page", 1}, {"dest_id", "101"}}));
    std::make_shared<OnlineModel>()->checkOnline();
    RunLoop& loop = RunLoop::main();
    if (!loop.spinUntil([] { return HttpClient::transfersInFlight() == 0; }, std::chrono::seconds(20)))
        std::abort();  // a local reply never came
    loop.runUntilIdle();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();
    static ReplyServer server;
    AppConfig::setAppApiHost(server.host());

    std::string body(reinterpret_cast<const char*>(data), size);
    server.setBody(body);
    std::string problem;
    Value reply = Value::fromJson(body, &problem);

    StorageCenter& store = StorageCenter::sharedInstance();
    const Value keptBefore = store.getObjectForKey(HomePageModel::cacheKey);
    loadEveryModel();
    bool success = problem.empty() && reply.isDictionary() && CommonFunction::isRequestSuccess(reply);
    if (!success && store.getObjectForKey(HomePageModel::cacheKey) != keptBefore)
        std::abort();

    (void)CommonFunction::getRequestCode(reply);
    (void)CommonFunction::getRequestDesc(reply);
    readRecords(reply["data"]);
    readUpdateOffer(reply);
    return 0;
}
