/*
 * Exercises AppApiServer over real loopback HTTP. The fixture starts a server, registers an echo
 * handler, and sends httplib requests whose query strings are built from signed parameter
 * dictionaries. The tests check four things: a correctly signed request reaches its handler
 * without its signature and is logged by received(); signature, parameter, path and handler
 * failures come back as error envelopes; template pages are filled and escaped per request; and
 * start and stop manage the listening port.
 */
#include "service/AppApiServer.h"

#include "core/base/CommonFunction.h"
#include "platform/foundation/Url.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

namespace {

// Joins every dictionary entry as key=value with '&' between entries and percent-encodes both
// sides. Values go through description(), so an integer 2 is sent as the text 2 and arrives as the
// string "2". An empty dictionary yields an empty string.
std::string encodedQuery(const Value& parameters)
{
    std::string query;
    for (const auto& [key, value] : parameters.asDictionary()) {
        if (!query.empty())
            query += '&';
        query += Url::percentEncode(key) + "=" + Url::percentEncode(value.description());
    }
    return query;
}

class AppApiServerTest : public ::testing::Test {
protected:
    // start() must succeed before handle() is called. With no port given it binds one of its own,
    // which port() reads back. The echo handler returns its query as data and puts "size" beside
    // it, which the tests find at the top level of the reply.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.handle("/api/echo.json", [](const Value& query) {
            AppApiServer::Reply reply;
            reply.data = query;
            reply.extra["size"] = 3;
            return reply;
        });
    }

    // GETs `path` with the parameters as given and returns the decoded reply.
    Value get(const std::string& path, const Value& parameters)
    {
        httplib::Client client("127.0.0.1", server.port());
        auto result = client.Get((path + "?" + encodedQuery(parameters)).c_str());
        // A failed connection gives a null Value, so the caller's checks on the reply fail instead
        // of crashing.
        if (!result)
            return Value();
        // Every reply, error envelopes included, is expected with HTTP status 200; the outcome
        // lives in the JSON envelope.
        EXPECT_EQ(result->status, 200);
        return Value::fromJson(result->body);
    }

    // Declared before the server, so the temporary folder is built first and outlives the server
    // when the fixture is destroyed.
    TempDataFolder dataFolder;
    AppApiServer server;
};

} // namespace

TEST_F(AppApiServerTest, SignedRequestReachesItsHandler)
{
    // beforeSend adds the common parameters and the sign entry. The keyword holds a space, an
    // ampersand and non-ASCII text, and expr holds '=' and '+', so the encoding must round-trip
    // characters that are special in URLs.
    Value parameters = CommonFunction::beforeSend(
        Value::dictionary({{"keyword", "京都 & 大阪"}, {"page", 2}, {"expr", "a=b+c"}}));
    Value reply = get("/api/echo.json", parameters);

    EXPECT_TRUE(CommonFunction::isRequestSuccess(reply)) << reply.toJson();
    EXPECT_EQ(reply["e"]["desc"], Value(""));
    EXPECT_EQ(reply["size"], Value(3));
    EXPECT_EQ(reply["data"]["keyword"], Value("京都 & 大阪"));
    // The integer page comes back as text because it travels in the query string.
    EXPECT_EQ(reply["data"]["page"], Value("2"));
    EXPECT_EQ(reply["data"]["expr"], Value("a=b+c"));
    EXPECT_FALSE(reply["data"].contains("sign")) << "handlers get the query without the signature";

    // received() logs each request with its path, its result code and its full query, signature
    // included, though the handler saw the query without it.
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/api/echo.json");
    EXPECT_EQ(received[0].code, 0);
    EXPECT_EQ(received[0].query["sign"], parameters["sign"]);
}

TEST_F(AppApiServerTest, BadRequestsGetAnErrorEnvelope)
{
    Value good = CommonFunction::beforeSend(Value::dictionary({{"page", 1}}));
    auto changed = [&](const std::string& key, const Value& value) {
        Value parameters = good;
        parameters.set(key, value);
        return parameters;
    };
    auto without = [&](const std::string& key) {
        Value parameters = good;
        parameters.remove(key);
        return parameters;
    };
    struct Case {
        const char* name;
        std::string path;
        Value parameters;
        int code;
        const char* desc;
    };
    // Only the first character is swapped between '0' and '1', so the tampered signature keeps its
    // length and differs by one character.
    std::string sign = good["sign"].asString();
    std::string flipped = (sign[0] == '0' ? "1" : "0") + sign.substr(1);
    // Each case breaks one thing in an otherwise good request. Removing idfa expects the
    // missing-parameter code rather than a signature failure, and the unknown path is sent with
    // good parameters, so only the path is wrong.
    const Case cases[] = {
        {"tampered signature", "/api/echo.json", changed("sign", flipped), AppApiServer::badSignatureCode, "签名错误"},
        {"missing signature", "/api/echo.json", without("sign"), AppApiServer::badSignatureCode, "签名错误"},
        {"parameter changed after signing", "/api/echo.json", changed("page", 2), AppApiServer::badSignatureCode,
         "签名错误"},
        {"upper-case signature", "/api/echo.json", changed("sign", Value([&] {
             std::string upper = sign;
             for (char& c : upper)
                 c = char(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }())),
         AppApiServer::badSignatureCode, "签名错误"},
        {"missing common parameter", "/api/echo.json", without("idfa"), AppApiServer::missingParameterCode,
         "缺少公共参数 idfa"},
        {"unknown path", "/api/nothing.json", good, AppApiServer::unknownPathCode, "接口不存在"},
    };
    for (const auto& c : cases) {
        Value reply = get(c.path, c.parameters);
        EXPECT_FALSE(CommonFunction::isRequestSuccess(reply)) << c.name;
        // The code is compared as text, the form getRequestCode returns.
        EXPECT_EQ(CommonFunction::getRequestCode(reply), std::to_string(c.code)) << c.name;
        EXPECT_EQ(CommonFunction::getRequestDesc(reply), c.desc) << c.name;
        EXPECT_TRUE(reply["data"].isNull()) << c.name;
    }
}

TEST_F(AppApiServerTest, FailingHandlerAnswersAnErrorEnvelope)
{
    // A handler that throws must still produce an envelope with serverErrorCode and some
    // description.
    server.handle("/api/broken.json", [](const Value&) -> AppApiServer::Reply { throw std::runtime_error("x"); });
    Value reply = get("/api/broken.json", CommonFunction::beforeSend(Value()));
    EXPECT_EQ(CommonFunction::getRequestCode(reply), std::to_string(AppApiServer::serverErrorCode));
    EXPECT_FALSE(CommonFunction::getRequestDesc(reply).empty());
}

// A filled page takes its texts per request, escaped, and a query that names nothing is a 404.
TEST_F(AppApiServerTest, FilledPagesTakeTheirTextsFromTheFiller)
{
    // The template has two placeholders the filler supplies, one it never supplies, and an
    // unterminated "{{" at the end.
    std::filesystem::create_directories(dataFolder.path() + "/pages/Item");
    std::ofstream(dataFolder.path() + "/pages/Item/index.html")
        << "<h1>{{title}}</h1><a href=\"/buy?id={{id}}\">{{unknown}}</a>{{";
    server.servePages(dataFolder.path() + "/pages");
    server.fillPage("/Item/index.html", [](const Value& query) {
        // A null Value means there is nothing to show, which the second loop below expects as a
        // 404.
        if (query["id"].asString() != "7")
            return Value();
        return Value::dictionary({{"title", "<b>\"A&B\"</b> 'x'"}, {"id", 7}});
    });

    httplib::Client client("127.0.0.1", server.port());
    // The same page is served with or without the .html suffix.
    for (const char* path : {"/Item/index.html?id=7", "/Item/index?id=7"}) {
        auto page = client.Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        // HTML-special characters in filled values become entities, while the unknown placeholder
        // and the trailing "{{" stay verbatim.
        EXPECT_EQ(page->body, "<h1>&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt; &#39;x&#39;</h1>"
                              "<a href=\"/buy?id=7\">{{unknown}}</a>{{") << path;
    }
    // A wrong id and a query with no id both make the filler return null.
    for (const char* path : {"/Item/index.html?id=8", "/Item/index.html"}) {
        auto missing = client.Get(path);
        ASSERT_TRUE(missing) << path;
        EXPECT_EQ(missing->status, 404) << path;
        EXPECT_NE(missing->body.find("页面不存在"), std::string::npos) << path;
    }
}

TEST(AppApiServer, StartsStopsAndRefusesATakenPort)
{
    AppApiServer first;
    ASSERT_TRUE(first.start());
    EXPECT_GT(first.port(), 0);
    EXPECT_EQ(first.host(), "127.0.0.1:" + std::to_string(first.port()));

    AppApiServer second;
    // Binding a port already in use fails and leaves the second server's port at 0.
    EXPECT_FALSE(second.start(first.port()));
    EXPECT_EQ(second.port(), 0);

    int port = first.port();
    first.stop();
    EXPECT_EQ(first.port(), 0);
    httplib::Client client("127.0.0.1", port);
    // A one-second connection timeout keeps the check that nothing listens after stop() short.
    client.set_connection_timeout(1);
    EXPECT_FALSE(client.Get("/api/index/index.json"));
}
