/*
 * Checks HomePageModel against the local service. loadData fetches the first page with neither
 * page nor mark, fills the banner, recommended and article lists, and stores the reply under
 * cacheKey and the reply's hash under contentHashKey. loadMoreData asks for page n with mark 4 and
 * appends articles; past the last page, each call posts the end notification and asks for the same
 * page again. checkIndexUpdate compares the service's hash with the stored one. Results are seen
 * through the logged notifications and the stored values, and a second model from
 * initWithLoadCacheData stands for the next start.
 */
#include "support/ModelTestSupport.h"

#include "app/home/HomePageModel.h"
#include "core/store/StorageCenter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Short names for the five notifications the model posts; the fixture's log records all five.
const char* const kSuccess = HomePageModel::successNotification;
const char* const kRead = HomePageModel::contentReadNotification;
const char* const kEnd = HomePageModel::endNotification;
const char* const kFailure = HomePageModel::failureNotification;
const char* const kUpdate = HomePageModel::contentUpdateNotification;

// Reads what the model stored under `key` in the shared storage.
Value stored(const std::string& key)
{
    return StorageCenter::sharedInstance().getObjectForKey(key);
}

std::vector<std::string> titles(const HomePageModel::ProductList& products)
{
    std::vector<std::string> result;
    for (const auto& product : products)
        result.push_back(product->title());
    return result;
}

class HomePageModelTest : public ModelTest {
protected:
    // A model that has loaded the catalogue's first page.
    std::shared_ptr<HomePageModel> loadedModel()
    {
        // Waits on a log of its own for the success post; the fixture's log records that post too,
        // so tests clear it afterwards.
        auto model = HomePageModel::initWithLoadCacheData();
        NotificationLog log{kSuccess};
        model->loadData();
        EXPECT_TRUE(log.waitFor(kSuccess));
        return model;
    }

    // Answers the first page (no "mark") with `data` from now on; further pages stay the catalogue's.
    void answerFirstPageWith(const Value& data)
    {
        TravelCatalogue& catalogue = service.catalogue();
        std::string host = api.server().host();
        // Replaces the home page handler: queries with mark 4 still get the catalogue's article
        // page for their page number, and every other query gets `data`. The catalogue is held by
        // reference and the host is copied.
        api.server().handle(HomePageModel::homePagePath, [&catalogue, host, data](const Value& query) {
            AppApiServer::Reply reply;
            reply.data = query["mark"].asString() == "4" ? catalogue.articlePage(std::stoll(query["page"].asString()), host)
                                                         : data;
            return reply;
        });
    }

    NotificationLog log{kSuccess, kRead, kEnd, kFailure, kUpdate};
};

TEST_F(HomePageModelTest, FirstStartLoadsTheFirstPageAndCachesIt)
{
    auto model = HomePageModel::initWithLoadCacheData();
    EXPECT_TRUE(model->topList().empty());
    EXPECT_TRUE(model->recommendList().empty());
    EXPECT_TRUE(model->articleList().empty());
    EXPECT_EQ(model->currentPage(), 1);

    model->loadData();
    // Waits for the second post: success comes first with an empty dictionary, and content-read
    // follows with no user info.
    ASSERT_TRUE(log.waitFor(kRead));

    EXPECT_EQ(log.names(), (std::vector<std::string>{kSuccess, kRead}));
    EXPECT_EQ(log.posts[0].userInfo, Value(Value::Dictionary{}));
    EXPECT_TRUE(log.posts[1].userInfo.isNil());
    EXPECT_EQ(log.posts[0].object, nullptr);

    EXPECT_EQ(model->topList().size(), 4u);
    EXPECT_EQ(model->recommendList().size(), 5u);
    ASSERT_EQ(model->articleList().size(), size_t(TravelCatalogue::articlePageSize));
    const auto& banner = *model->topList()[0];
    EXPECT_EQ(banner.pid(), "10101");  // a number in the reply
    EXPECT_EQ(banner.bgImageUrl(), "http://" + host() + "/images/banner-1.png");
    EXPECT_EQ(banner.openUrl(), "http://" + host() + "/Product/index.html?id=10101");
    EXPECT_FALSE(banner.price().empty());

    EXPECT_EQ(stored(HomePageModel::cacheKey), service.catalogue().homePage(host()));
    EXPECT_EQ(stored(HomePageModel::contentHashKey), Value(service.catalogue().contentHash()));
    ASSERT_EQ(queriesOn(HomePageModel::homePagePath).size(), 1u);
    // The first page's query carries neither mark nor page.
    EXPECT_FALSE(queriesOn(HomePageModel::homePagePath)[0].contains("mark"));
    EXPECT_FALSE(queriesOn(HomePageModel::homePagePath)[0].contains("page"));
}

TEST_F(HomePageModelTest, ANextStartShowsTheCacheAtOnceThenRefreshes)
{
    auto first = loadedModel();
    const auto cachedTitles = titles(first->recommendList());
    first.reset();
    dataFolder.restart();

    Value fresh = Value::dictionary({
        {"focus", Value::array({Value::dictionary({{"id", 1}, {"title", "新的横幅"}})})},
        {"recommend", Value::Array{}},
        {"article", Value::array({Value::dictionary({{"id", "a1"}, {"title", "新文章"}})})},
    });
    answerFirstPageWith(fresh);

    // A model built from the cache alone shows the first start's lists before it loads anything.
    auto model = HomePageModel::initWithLoadCacheData();
    EXPECT_EQ(titles(model->recommendList()), cachedTitles);  // before any reply
    EXPECT_EQ(model->articleList().size(), size_t(TravelCatalogue::articlePageSize));

    log.clear();
    model->loadData();
    ASSERT_TRUE(log.waitFor(kSuccess));
    EXPECT_EQ(titles(model->topList()), std::vector<std::string>{"新的横幅"});
    EXPECT_TRUE(model->recommendList().empty());  // came empty beside a non-empty list
    ASSERT_EQ(model->articleList().size(), 1u);
    EXPECT_EQ(model->articleList()[0]->aid(), "a1");
    // The new reply replaces the cache whole.
    EXPECT_EQ(stored(HomePageModel::cacheKey), fresh);
    // The reply carried no hash: the stored one stays.
    EXPECT_EQ(stored(HomePageModel::contentHashKey), Value(service.catalogue().contentHash()));
}

// A successful first page with nothing in it replaces the cache and resets the page, but the model
// keeps what it shows; the next start finds nothing to show.
TEST_F(HomePageModelTest, AnEmptyFirstPageReplacesTheCacheButKeepsTheLists)
{
    // Four empty shapes: empty lists, values that are not lists, null, and a top-level array.
    const Value emptyPayloads[] = {
        Value::dictionary({{"focus", Value::Array{}}, {"recommend", Value::Array{}}, {"article", Value::Array{}}}),
        Value::dictionary({{"focus", "none"}, {"recommend", Value::null()}}),
        Value::null(),
        Value::array({1, 2}),
    };
    for (const Value& payload : emptyPayloads) {
        SCOPED_TRACE(payload.toJson());
        TravelService restored(api.server());  // the catalogue's answers again
        auto model = loadedModel();
        log.clear();
        // One more page is loaded first, so the reset from page 2 to page 1 shows.
        model->loadMoreData();
        ASSERT_TRUE(log.waitFor(kSuccess));
        ASSERT_EQ(model->currentPage(), 2);

        answerFirstPageWith(payload);
        log.clear();
        model->loadData();
        ASSERT_TRUE(log.waitFor(kRead));
        EXPECT_EQ(log.names(), (std::vector<std::string>{kSuccess, kRead}));
        EXPECT_EQ(model->currentPage(), 1);
        EXPECT_EQ(model->topList().size(), 4u);
        EXPECT_EQ(model->recommendList().size(), 5u);
        // Both loaded pages stay, 2 × articlePageSize articles.
        EXPECT_EQ(model->articleList().size(), size_t(2 * TravelCatalogue::articlePageSize));
        EXPECT_EQ(stored(HomePageModel::cacheKey), payload);

        // A start from the stored empty payload shows nothing.
        auto nextStart = HomePageModel::initWithLoadCacheData();
        EXPECT_TRUE(nextStart->topList().empty());
        EXPECT_TRUE(nextStart->articleList().empty());
    }
}

TEST_F(HomePageModelTest, ArticleLayoutReadsNumbersAndTextsAlike)
{
    struct Case {
        const char* json;
        int32_t layoutType;
    };
    // Only 1, "1", 1.0 and a missing key give layout 1; any other value gives 2, including " 1"
    // with its leading space.
    const Case cases[] = {
        {R"({"layout": 1})", 1},   {R"({"layout": "1"})", 1}, {R"({"layout": 1.0})", 1},
        {R"({"layout": 2})", 2},   {R"({"layout": "2"})", 2}, {R"({"layout": "3"})", 2},
        {R"({"layout": ""})", 2},  {R"({"layout": 0})", 2},   {R"({"layout": null})", 2},
        {R"({"layout": " 1"})", 2}, {R"({})", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArticleModel::initWithCustomData(Value::fromJson(c.json))->layoutType(), c.layoutType) << c.json;

    // The catalogue writes "layout" as a number, as a text and not at all; the first page over HTTP
    // reads them the same way.
    auto model = loadedModel();
    const Value sent = service.catalogue().homePage(host())["article"];
    ASSERT_EQ(model->articleList().size(), sent.count());
    for (size_t i = 0; i < sent.count(); ++i) {
        const Value& layout = sent.at(i)["layout"];
        // The same rule over HTTP: a layout that is missing or whose description is "1" gives 1.
        int32_t expected = layout.isNil() || layout.description() == "1" ? 1 : 2;
        EXPECT_EQ(model->articleList()[i]->layoutType(), expected) << layout.toJson();
    }
}

TEST_F(HomePageModelTest, RecordsOfTheWrongShapeGiveEmptyTexts)
{
    HomePageModel model;
    Value payload = Value::fromJson(R"({
        "focus": [{"id": 7, "title": null, "price": 1999, "img": ["x"]}, "not a record"],
        "recommend": {"id": 1},
        "article": [{"id": 3.5, "url": "http://a/b"}, 42]
    })");
    // formatCustomData accepts a dictionary of wrongly shaped fields. Entries that are not records
    // still become products, a null reads as "<null>", a number as its digits and an array as its
    // printed description, and recommend given as a dictionary gives an empty list.
    ASSERT_TRUE(model.formatCustomData(payload));
    ASSERT_EQ(model.topList().size(), 2u);
    const auto& product = *model.topList()[0];
    EXPECT_EQ(product.pid(), "7");
    EXPECT_EQ(product.title(), "<null>");
    EXPECT_EQ(product.price(), "1999");
    EXPECT_EQ(product.subTitle(), "");
    EXPECT_EQ(product.bgImageUrl(), "(\n    x\n)");
    EXPECT_EQ(model.topList()[1]->pid(), "");
    EXPECT_TRUE(model.recommendList().empty());
    ASSERT_EQ(model.articleList().size(), 2u);
    EXPECT_EQ(model.articleList()[0]->aid(), "3.5");
    EXPECT_EQ(model.articleList()[0]->openUrl(), "http://a/b");
    EXPECT_EQ(model.articleList()[1]->title(), "");
    // A bare number as an article has no layout key, so it reads as layout 1.
    EXPECT_EQ(model.articleList()[1]->layoutType(), 1);

    // A top-level array is refused, and the lists stay as they were.
    EXPECT_FALSE(model.formatCustomData(Value::array({payload})));
    EXPECT_EQ(model.topList().size(), 2u);
}

TEST_F(HomePageModelTest, FurtherPagesAppendUntilTheEndAndAskForTheSamePageAgain)
{
    auto model = loadedModel();
    const Value cache = stored(HomePageModel::cacheKey);
    const size_t total = service.catalogue().articleCount();  // 26: pages of 10, 10 and 6

    log.clear();
    model->loadMoreData();
    ASSERT_TRUE(log.waitFor(kSuccess, 1));
    model->loadMoreData();
    ASSERT_TRUE(log.waitFor(kSuccess, 2));
    // Two further pages bring the page number to 3 and the list to all 26 articles.
    EXPECT_EQ(model->currentPage(), 3);
    ASSERT_EQ(model->articleList().size(), total);
    // Index 10 is the first article of page 2; ids count from 1, so its id is "11".
    EXPECT_EQ(model->articleList()[10]->aid(), "11");
    EXPECT_EQ(model->articleList().back()->aid(), std::to_string(total));

    model->loadMoreData();
    ASSERT_TRUE(log.waitFor(kEnd, 1));
    // Past the end, each call posts the end notification, keeps page 3 and asks for page 4 again.
    model->loadMoreData();
    ASSERT_TRUE(log.waitFor(kEnd, 2));
    EXPECT_EQ(log.names(), (std::vector<std::string>{kSuccess, kSuccess, kEnd, kEnd}));
    EXPECT_EQ(log.posts[2].userInfo, Value(Value::Dictionary{}));
    EXPECT_EQ(model->currentPage(), 3);
    EXPECT_EQ(model->articleList().size(), total);

    std::vector<std::string> pages;
    for (const Value& query : queriesOn(HomePageModel::homePagePath)) {
        if (query.contains("page")) {
            EXPECT_EQ(query["mark"], Value("4"));
            pages.push_back(query["page"].asString());
        }
    }
    // Pages 2 and 3 are asked for once each, then page 4 once for each of the two calls past the
    // end.
    EXPECT_EQ(pages, (std::vector<std::string>{"2", "3", "4", "4"}));
    // Further pages touch neither the first page's lists nor the cache.
    EXPECT_EQ(model->topList().size(), 4u);
    EXPECT_EQ(stored(HomePageModel::cacheKey), cache);
}

TEST_F(HomePageModelTest, FailuresPostTheReasonAndChangeNothing)
{
    auto model = loadedModel();
    const Value cache = stored(HomePageModel::cacheKey);
    const size_t articles = model->articleList().size();

    struct Case {
        const char* name;
        std::string desc;       // answered by the server; empty: the server is down
        std::string expected;   // "errdesc"
        bool serverDown;
    };
    // failPath stays set until it is overwritten, so the second case changes only the description.
    // The server-down case comes last because the stopped server is not started again.
    const Case cases[] = {
        {"error envelope", "系统繁忙", "系统繁忙", false},
        {"error without a description", "", "", false},
        {"server down", "", HomePageModel::networkErrorText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serverDown)
            api.server().stop();
        else
            service.failPath(HomePageModel::homePagePath, c.desc);
        log.clear();
        model->loadData();
        // Both loads fail, and each posts one failure with the same errdesc.
        model->loadMoreData();
        ASSERT_TRUE(log.waitFor(kFailure, 2));
        EXPECT_EQ(log.names(), (std::vector<std::string>{kFailure, kFailure}));
        for (const Notification& posted : log.posts)
            EXPECT_EQ(posted.userInfo, Value::dictionary({{"errdesc", c.expected}}));
        // Page, articles and cache stay as loadedModel left them.
        EXPECT_EQ(model->currentPage(), 1);
        EXPECT_EQ(model->articleList().size(), articles);
        EXPECT_EQ(stored(HomePageModel::cacheKey), cache);
    }
}

TEST_F(HomePageModelTest, TheHashCheckNeedsAStoredHashAndReportsOnlyANewOne)
{
    // Nothing stored: no request at all.
    auto model = std::make_shared<HomePageModel>();
    // With no stored hash, the check sends nothing.
    model->checkIndexUpdate();
    settle(model);
    EXPECT_TRUE(queriesOn(HomePageModel::contentHashPath).empty());

    model = loadedModel();
    const std::string first = service.catalogue().contentHash();
    ASSERT_EQ(stored(HomePageModel::contentHashKey), Value(first));

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string storedAfter;
        size_t updates;
    };
    // The cases build on one another: the error case puts the new hash behind a failing path, the
    // next case only restores the path, and the last one sees the hash it has just stored.
    const Case cases[] = {
        {"same hash", [] {}, first, 0},
        {"empty hash", [&] { service.catalogue().setContentHash(""); }, first, 0},
        {"error envelope", [&] {
             service.catalogue().setContentHash("changed");
             service.failPath(HomePageModel::contentHashPath, "系统繁忙");
         }, first, 0},
        {"new hash", [&] { service.restorePath(HomePageModel::contentHashPath); }, "changed", 1},
        {"the new hash again", [] {}, "changed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        log.clear();
        // A fresh model for each case, so only the stored hash carries over between cases.
        auto checker = std::make_shared<HomePageModel>();
        checker->checkIndexUpdate();
        settle(checker);
        EXPECT_EQ(log.count(kUpdate), c.updates);
        EXPECT_EQ(log.posts.size(), c.updates);
        EXPECT_EQ(stored(HomePageModel::contentHashKey), Value(c.storedAfter));
    }
    // One request per case; the first check, with nothing stored, sent none.
    EXPECT_EQ(queriesOn(HomePageModel::contentHashPath).size(), 5u);

    // A first page with the same hash as stored says nothing about the hash.
    service.catalogue().setContentHash("changed");
    log.clear();
    model->loadData();
    ASSERT_TRUE(log.waitFor(kRead));
    EXPECT_EQ(log.count(kUpdate), 0u);
    EXPECT_EQ(stored(HomePageModel::contentHashKey), Value("changed"));
}

TEST_F(HomePageModelTest, AHashCheckAgainstAServerThatIsDownPostsNothing)
{
    auto model = loadedModel();
    // Stopped after the first load, so the check has a stored hash to compare against.
    api.server().stop();
    log.clear();
    model->checkIndexUpdate();
    settle(model);
    // A failed hash check posts neither an update nor a failure.
    EXPECT_TRUE(log.posts.empty());
    EXPECT_EQ(stored(HomePageModel::contentHashKey), Value(service.catalogue().contentHash()));
}

} // namespace
