/*
 * Tests TravelService, which answers the app's API paths from its TravelCatalogue on the server of
 * a LocalAppApi. Requests go through AppBaseModel, signed and asynchronous as the app sends them,
 * and ask() spins the main loop until each reply is back. Replies are compared with what the
 * catalogue itself returns for the same host. The tests also switch paths into failure and back,
 * and change catalogue settings while the server's threads are answering.
 */
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"

#include "core/base/AppBaseModel.h"
#include "service/TravelService.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class TravelServiceTest : public ::testing::Test {
protected:
    // Sends a signed request the way the app does and runs the main loop until the reply is back.
    Value ask(const std::string& path, const Value& parameters = Value::Dictionary{})
    {
        // A fresh model per request. The callbacks capture locals by reference, so ask must not
        // return before done is set.
        auto model = std::make_shared<AppBaseModel>();
        Value reply;
        bool done = false;
        model->sendHttpRequestWithUrl(
            path, AppBaseModel::getType, parameters,
            [&](const Value& answer) {
                reply = answer;
                done = true;
            },
            [&](const HttpError& error) {
                ADD_FAILURE() << error.description();
                done = true;
            });
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return reply;
    }

    // A reply without a code reads as -1, distinct from the success code 0.
    static int64_t code(const Value& reply) { return reply["e"]["code"].asInteger(-1); }

    // The API is declared first, so its server exists when the service is built on it.
    LocalAppApi api;
    TravelService service{api.server()};
};

TEST_F(TravelServiceTest, HomePageAndFurtherPages)
{
    const std::string host = api.server().host();
    Value first = ask(TravelService::homePagePath);
    EXPECT_EQ(code(first), 0);
    EXPECT_EQ(first["data"], service.catalogue().homePage(host));

    struct Case {
        Value parameters;
        int64_t code;
        Value data;
    };
    // Mark 4 pages through articles: a page past the end gives an empty list, and no page means
    // page 1. Mark 3 ignores the page and gives the home page. A page that is not a positive
    // number is rejected with null data, even though the catalogue itself answers page 0 with an
    // empty list.
    const Case cases[] = {
        {Value::dictionary({{"mark", "4"}, {"page", "2"}}), 0, service.catalogue().articlePage(2, host)},
        {Value::dictionary({{"mark", "4"}, {"page", "9"}}), 0, Value::dictionary({{"article", Value::Array{}}})},
        {Value::dictionary({{"mark", "4"}}), 0, service.catalogue().articlePage(1, host)},
        {Value::dictionary({{"mark", "3"}, {"page", "2"}}), 0, service.catalogue().homePage(host)},
        {Value::dictionary({{"mark", "4"}, {"page", "2x"}}), TravelService::badParameterCode, Value::null()},
        {Value::dictionary({{"mark", "4"}, {"page", "0"}}), TravelService::badParameterCode, Value::null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters.toJson());
        Value reply = ask(TravelService::homePagePath, c.parameters);
        EXPECT_EQ(code(reply), c.code);
        EXPECT_EQ(reply["data"], c.data);
    }
}

TEST_F(TravelServiceTest, HashOnlineCheckAndSearchCarryTheirTopLevelKeys)
{
    Value hash = ask(TravelService::contentHashPath);
    EXPECT_EQ(code(hash), 0);
    // The hash sits at the top level of the reply, and a changed hash is seen by the very next
    // request.
    EXPECT_EQ(hash["hash"], Value(service.catalogue().contentHash()));
    service.catalogue().setContentHash("next");
    EXPECT_EQ(ask(TravelService::contentHashPath)["hash"], Value("next"));

    Value online = ask(TravelService::checkOnlinePath);
    EXPECT_EQ(online["data"], Value::dictionary({{"is_online", 1}}));
    // No version key appears until an offer is set.
    EXPECT_FALSE(online.contains("version"));
    TravelCatalogue::VersionOffer offer;
    offer.type = 2;
    service.catalogue().setVersionOffer(offer);
    EXPECT_EQ(ask(TravelService::checkOnlinePath)["version"], TravelCatalogue::versionRecord(offer));

    Value search = ask(TravelService::searchPath, Value::dictionary({{"dest_id", "101"}, {"page", "3"}}));
    // size at the top level gives the page size. Page 3 of destination 101 holds 3 products, so
    // with a page size of n the destination matches 2n+3 products.
    EXPECT_EQ(search["size"], Value(TravelCatalogue::productPageSize));
    EXPECT_EQ(search["data"].count(), 3u);
    // A departure city must be a number: text is rejected, while an empty value searches all
    // cities.
    EXPECT_EQ(code(ask(TravelService::searchPath, Value::dictionary({{"depart_city", "北京"}}))),
              TravelService::badParameterCode);
    EXPECT_EQ(ask(TravelService::searchPath, Value::dictionary({{"depart_city", ""}}))["data"].count(),
              size_t(TravelCatalogue::productPageSize));
}

TEST_F(TravelServiceTest, AFailedPathAnswersItsErrorUntilRestored)
{
    service.failPath(TravelService::conditionsPath, "系统繁忙");
    // Without a code, a failure answers with serverErrorCode; here the search path is given a code
    // of its own.
    service.failPath(TravelService::searchPath, "维护中", 2001);
    Value failed = ask(TravelService::conditionsPath);
    EXPECT_EQ(failed["e"], Value::dictionary({{"code", AppApiServer::serverErrorCode}, {"desc", "系统繁忙"}}));
    EXPECT_TRUE(failed["data"].isNull());
    EXPECT_EQ(ask(TravelService::searchPath)["e"], Value::dictionary({{"code", 2001}, {"desc", "维护中"}}));
    // Paths that were not failed keep answering normally.
    EXPECT_EQ(code(ask(TravelService::homePagePath)), 0);

    service.restorePath(TravelService::conditionsPath);
    Value restored = ask(TravelService::conditionsPath);
    EXPECT_EQ(code(restored), 0);
    EXPECT_EQ(restored["data"], service.catalogue().conditions(api.server().host()));
    // Restoring one path leaves the other still failed.
    EXPECT_EQ(code(ask(TravelService::searchPath)), 2001);
}

// The server's threads read the hash, the offer and the failures while the main thread changes them.
TEST_F(TravelServiceTest, ThreadSettingsChangeWhileRequestsAreAnswered)
{
    // Even i asks the online check and odd i the hash. After each send, the main thread cycles the
    // hash among three values, toggles the offer, and fails or restores the online check, so these
    // writes race the server's reads.
    constexpr int kRequests = 24;
    int replies = 0;
    std::set<std::string> hashes;
    auto model = std::make_shared<AppBaseModel>();
    for (int i = 0; i < kRequests; ++i) {
        const char* path = i % 2 ? TravelService::contentHashPath : TravelService::checkOnlinePath;
        model->sendHttpRequestWithUrl(
            path, AppBaseModel::getType, Value::Dictionary{},
            [&](const Value& reply) {
                ++replies;
                if (reply.contains("hash"))
                    hashes.insert(reply["hash"].asString());
            },
            [&](const HttpError&) { ++replies; });
        service.catalogue().setContentHash("hash-" + std::to_string(i % 3));
        service.catalogue().setVersionOffer(i % 2 ? std::optional(TravelCatalogue::VersionOffer()) : std::nullopt);
        if (i % 4 == 0)
            service.failPath(TravelService::checkOnlinePath, "忙");
        else
            service.restorePath(TravelService::checkOnlinePath);
    }
    ASSERT_TRUE(spinUntil([&] { return replies == kRequests; }));
    hashes.erase("");  // an answer from a failed path carries none
    // Every hash a reply carried must be one of the listed values, so a torn or unexpected string
    // fails the test.
    for (const std::string& hash : hashes)
        EXPECT_TRUE(hash == "hash-0" || hash == "hash-1" || hash == "hash-2" || hash == "5d41402abc4b2a76") << hash;
}

} // namespace
