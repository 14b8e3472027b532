// The request road end to end: a model sends through HttpRequest and the HTTP client to the local
// app-API server over real HTTP, and the reply or the error comes back on the main queue.

#include "core/base/AppBaseModel.h"
#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/net/HttpRequest.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/LocalServer.h"
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// A request model as the app's models are: failures become a notification with "errdesc".
class EchoModel : public AppBaseModel {
public:
    // Both callbacks hold the model through shared_from_this, so load needs a model owned by a
    // shared_ptr, and it stays alive until its reply or error arrives.
    void load(int32_t type, const Value& parameters)
    {
        auto self = std::static_pointer_cast<EchoModel>(shared_from_this());
        sendHttpRequestWithUrl(
            "/api/echo.json", type, parameters,
            [self](const Value& reply) {
                self->reply = reply;
                // A reply whose envelope is not a success becomes the failure notification, with
                // the server's desc or "加载失败" when that is empty.
                if (!CommonFunction::isRequestSuccess(reply)) {
                    std::string desc = CommonFunction::getRequestDesc(reply);
                    self->postFailureNoticationName("EchoModelFailure", desc.empty() ? "加载失败" : desc);
                }
            },
            [self](const HttpError& error) {
                self->error = error;
                // A transport error carries no server text, so it always posts the same fixed
                // message.
                self->postFailureNoticationName("EchoModelFailure", "网络异常，请稍后再试");
            });
    }

    std::optional<Value> reply;
    std::optional<HttpError> error;
};

class AppApiRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The echo route sends back the request's query as its data, so the values come back as
        // text: a page sent as 2 is seen as "2".
        api.server().handle("/api/echo.json", [](const Value& query) {
            AppApiServer::Reply reply;
            reply.data = query;
            return reply;
        });
        NotificationCenter::defaultCenter().addObserver(observer, "EchoModelFailure",
                                                        [this](const Notification& n) { failures.push_back(n.userInfo); });
    }

    TempDataFolder dataFolder;
    LocalAppApi api;
    std::shared_ptr<int> observer = std::make_shared<int>();
    std::vector<Value> failures;
};

} // namespace

TEST_F(AppApiRoadTest, SignedRequestIsAcceptedForBothForms)
{
    for (int32_t type : {AppBaseModel::getType, AppBaseModel::postType}) {
        auto model = std::make_shared<EchoModel>();
        model->load(type, Value::dictionary({{"keyword", "京都 & 大阪"}, {"page", 2}}));
        // Waits until the reply or the error arrives, and fails the test if neither comes.
        ASSERT_TRUE(spinUntil([&] { return model->reply || model->error; })) << "type " << type;
        ASSERT_TRUE(model->reply) << model->error->description();

        EXPECT_TRUE(CommonFunction::isRequestSuccess(*model->reply)) << model->reply->toJson();
        const Value& seen = (*model->reply)["data"];
        EXPECT_EQ(seen["keyword"], Value("京都 & 大阪"));
        EXPECT_EQ(seen["page"], Value("2"));
        EXPECT_EQ(seen["platform"], Value("ios"));
        EXPECT_EQ(seen["version_num"], Value("10304"));
    }
    // The route answers GET only, so the POST form went out as a GET too.
    EXPECT_EQ(api.server().received().size(), 2u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppApiRoadTest, TamperedSignatureIsRefusedAndReportedAsFailure)
{
    auto model = std::make_shared<EchoModel>();
    Value parameters = CommonFunction::beforeSend(Value::dictionary({{"page", 1}}));
    // The page is changed after beforeSend signed it, so the server's signature no longer matches
    // and it answers with badSignatureCode.
    parameters.set("page", 9);  // changed after signing
    std::optional<Value> reply;
    // Sent straight through HttpRequest with no failure block, so the refusal arrives as an
    // ordinary reply to check.
    HttpRequest::getWithUrl(AppConfig::appApiBase() + "/api/echo.json", parameters,
                            [&](const Value& r) { reply = r; }, nullptr);
    ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(CommonFunction::getRequestCode(*reply), std::to_string(AppApiServer::badSignatureCode));
    EXPECT_EQ(CommonFunction::getRequestDesc(*reply), "签名错误");

    // The same refusal through a model becomes its failure notification with the server's text.
    api.server().handle("/api/echo.json", [](const Value&) {
        AppApiServer::Reply reply;
        reply.code = 3;
        reply.desc = "商品已下架";
        return reply;
    });
    model->load(AppBaseModel::getType, Value());
    ASSERT_TRUE(spinUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures[0], Value::dictionary({{"errdesc", "商品已下架"}}));
}

TEST_F(AppApiRoadTest, OtherTypesSignButSendNothing)
{
    auto silent = std::make_shared<EchoModel>();
    // Types 3 and 0 are neither getType nor postType; the checks below show that the server saw no
    // request from them and that neither callback ran.
    silent->load(3, Value::dictionary({{"page", 1}}));
    silent->load(0, Value());

    // A request sent afterwards is the only one the server sees, and the silent model never hears back.
    auto marker = std::make_shared<EchoModel>();
    marker->load(AppBaseModel::getType, Value());
    ASSERT_TRUE(spinUntil([&] { return marker->reply.has_value(); }));
    // One more drain gives any late callback from the silent model a chance to run before the
    // checks.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(api.server().received().size(), 1u);
    EXPECT_FALSE(silent->reply);
    EXPECT_FALSE(silent->error);
}

TEST_F(AppApiRoadTest, TransportErrorPostsTheFailureNotification)
{
    AppApiServer closed;
    // Starting and then stopping a server leaves a host where nothing listens, so the request
    // fails in transport with a negative code.
    ASSERT_TRUE(closed.start());
    AppConfig::setAppApiHost(closed.host());
    closed.stop();

    auto model = std::make_shared<EchoModel>();
    model->load(AppBaseModel::getType, Value());
    ASSERT_TRUE(spinUntil([&] { return !failures.empty(); }));
    ASSERT_TRUE(model->error);
    EXPECT_LT(model->error->code, 0) << "a transport error";
    EXPECT_FALSE(model->reply);
    EXPECT_EQ(failures[0], Value::dictionary({{"errdesc", "网络异常，请稍后再试"}}));
}

TEST_F(AppApiRoadTest, RequestWithoutBlocksStillGoesOut)
{
    // A model on the stack with null blocks still sends, since the callbacks that need
    // shared_from_this come only from load.
    AppBaseModel model;
    model.sendHttpRequestWithUrl("/api/echo.json", AppBaseModel::getType, Value(), nullptr, nullptr);
    EXPECT_TRUE(spinUntil([&] { return api.server().received().size() == 1; }));
    // The server's record of its reply code is 0, so it accepted the signature of a request sent
    // with no parameters.
    EXPECT_EQ(api.server().received()[0].code, 0);
}

// Named for the thread-sanitizer run: the transfers, the server's threads and the main queue meet.
TEST_F(AppApiRoadTest, SeveralRequestsInFlightEachGetTheirOwnReplyThreads)
{
    std::vector<std::shared_ptr<EchoModel>> models;
    // Eight models send at once; each must get back the page it sent, not another model's.
    for (int page = 0; page < 8; ++page) {
        models.push_back(std::make_shared<EchoModel>());
        models.back()->load(AppBaseModel::getType, Value::dictionary({{"page", page}}));
    }
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(models.begin(), models.end(), [](const auto& m) { return m->reply || m->error; });
    }));
    for (int page = 0; page < 8; ++page) {
        ASSERT_TRUE(models[page]->reply) << "page " << page;
        EXPECT_EQ((*models[page]->reply)["data"]["page"], Value(std::to_string(page)));
    }
    EXPECT_EQ(api.server().received().size(), 8u);
}

// An API host that answers with a redirect: the signed query (the login ticket in it) is followed
// only to the same server; any other is a failure of the request, and the other server sees nothing.
TEST_F(AppApiRoadTest, RedirectsAreFollowedOnlyToTheSameServer)
{
    ASSERT_TRUE(StorageCenter::sharedInstance().setUserObject("tk-1001", "appTicket"));
    LocalServer front;
    // The handlers run on the server's threads while the test reads on the main thread, so the
    // target and the seen hosts are shared under this mutex.
    std::mutex mutex;
    std::string target;
    std::vector<std::string> seenHosts;
    front.server.Get("/api/echo.json", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seenHosts.push_back(request.get_header_value("Host"));
        // The redirect keeps the signed query, ticket included, so a followed redirect carries it
        // on.
        std::string query = request.target.substr(request.target.find('?'));
        response.set_redirect(target + query, 302);
    });
    front.server.Get("/api/moved.json", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seenHosts.push_back(request.get_header_value("Host"));
        // The redirected route answers with the ticket it received, which shows the signed query
        // reached it.
        Value data = Value::dictionary({{"ticket", request.get_param_value("app_ticket")}});
        response.set_content(AppApiServer::envelope({0, "", data, {}}), "application/json");
    });
    front.start();
    std::string port = std::to_string(front.port());
    AppConfig::setAppApiHost("127.0.0.1:" + port);

    struct Case {
        std::string name;
        std::string target;
        bool followed;
    };
    // Only a relative target and the same scheme, host and port written out are followed; another
    // port, the same machine under another host name, and a switch to https are refused.
    const Case cases[] = {
        {"same server", "/api/moved.json", true},
        {"same server, written out", "http://127.0.0.1:" + port + "/api/moved.json", true},
        {"other port", "http://" + api.server().host() + "/api/echo.json", false},
        {"other host name", "http://localhost:" + port + "/api/moved.json", false},
        {"http to https", "https://127.0.0.1:" + port + "/api/moved.json", false},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(mutex);
            target = c.target;
            seenHosts.clear();
        }
        auto model = std::make_shared<EchoModel>();
        model->load(AppBaseModel::getType, Value());
        ASSERT_TRUE(spinUntil([&] { return model->reply || model->error; })) << c.name;
        std::lock_guard lock(mutex);
        if (c.followed) {
            ASSERT_TRUE(model->reply) << c.name << ": " << model->error->description();
            EXPECT_EQ((*model->reply)["data"]["ticket"], Value("tk-1001")) << c.name;
            // A followed redirect means two requests at the front server: the first and the
            // redirected one.
            EXPECT_EQ(seenHosts.size(), 2u) << c.name;
            continue;
        }
        ASSERT_TRUE(model->error) << c.name;
        EXPECT_EQ(model->error->code, -1010) << c.name << ": " << model->error->description();
        // A refused redirect ends as an error, and the front server saw only the first request.
        EXPECT_EQ(seenHosts, std::vector<std::string>{"127.0.0.1:" + port}) << c.name;
    }
    EXPECT_TRUE(api.server().received().empty()) << "the other server never saw the ticket";
    // Each of the three refused redirects posted one failure notification.
    EXPECT_EQ(failures.size(), 3u);
}
