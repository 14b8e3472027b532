/*
 * Exercises BookProductModel::loadProducts against the test service's product search. Full pages
 * post the products notification and the last page posts the end notification, with the last page
 * decided by a top-level "size". Malformed items become products with empty texts, and failures
 * post a user-facing text. Each load uses a fresh loader and expects exactly one post. The final
 * test runs many loaders at once and checks that each posts its own page and is then released.
 */
#include "support/ModelTestSupport.h"

#include "app/booking/BookProductModel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const char* const kProducts = BookProductModel::productsNotification;
const char* const kEnd = BookProductModel::endNotification;
const char* const kFailure = BookProductModel::failureNotification;

// Converts a notification's array into model pointers; the tests then assert that each one is
// non-null.
std::vector<std::shared_ptr<BookProductModel>> productsOf(const Notification& posted)
{
    std::vector<std::shared_ptr<BookProductModel>> products;
    for (const Value& item : posted.objectValue.asArray())
        products.push_back(item.asObjectOf<BookProductModel>());
    return products;
}

class BookProductModelTest : public ModelTest {
protected:
    // One loader, one page: the single notification it posted.
    Notification load(const Value& parameters)
    {
        log.clear();
        auto loader = std::make_shared<BookProductModel>();
        loader->loadProducts(parameters);
        EXPECT_TRUE(spinUntil([&] { return !log.posts.empty(); }));
        EXPECT_EQ(log.posts.size(), 1u);
        return log.posts.empty() ? Notification() : log.posts[0];
    }

    // Listens for all three notifications, so a post of the wrong kind is still counted and caught
    // by the name checks.
    NotificationLog log{kProducts, kEnd, kFailure};
};

TEST_F(BookProductModelTest, PagesOfADestinationEndWithAShortOrEmptyPage)
{
    // 东京 has 23 products: pages of 10, 10 and 3.
    struct Case {
        const char* page;
        const char* notification;
        size_t count;
    };
    // Pages 1 and 2 are full and post products; page 3 is short and page 4 is empty, and both post
    // the end notification.
    const Case cases[] = {{"1", kProducts, 10}, {"2", kProducts, 10}, {"3", kEnd, 3}, {"4", kEnd, 0}};
    std::set<std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Notification posted = load(Value::dictionary({{"page", c.page}, {"dest_id", "101"}}));
        EXPECT_EQ(posted.name, c.notification);
        EXPECT_EQ(posted.object, nullptr);
        EXPECT_TRUE(posted.userInfo.isNil());
        auto products = productsOf(posted);
        ASSERT_EQ(products.size(), c.count);
        for (const auto& product : products) {
            ASSERT_TRUE(product);
            // A product id seen on two pages fails here; together with the count of 23 below, this
            // shows the pages split the destination exactly.
            EXPECT_TRUE(seen.insert(product->productId()).second) << product->productId();
            EXPECT_EQ(product->title().rfind("【东京】", 0), 0u) << product->title();
            EXPECT_EQ(product->url(), "http://" + host() + "/Product/index.html?id=" + product->productId());
            EXPECT_EQ(product->image(), "http://" + host() + "/images/product-" + product->productId() + ".png");
            EXPECT_EQ(product->price().rfind("￥", 0), 0u);
            EXPECT_FALSE(product->diyPrice().empty());
            EXPECT_FALSE(product->desc().empty());
        }
    }
    EXPECT_EQ(seen.size(), 23u);
    // The recorded queries show the page and destination reach the server as the strings given.
    const auto queries = queriesOn(BookProductModel::searchPath);
    ASSERT_EQ(queries.size(), 4u);
    EXPECT_EQ(queries[2]["page"], Value("3"));
    EXPECT_EQ(queries[2]["dest_id"], Value("101"));
}

TEST_F(BookProductModelTest, DepartureCityAndTypeNarrowTheSearch)
{
    // The mark "全部" does not narrow the search, so a full page of 10 comes back.
    Notification all = load(Value::dictionary({{"page", "1"}, {"dest_id", "101"}, {"mark", "全部"}}));
    Notification narrowed =
        load(Value::dictionary({{"page", "1"}, {"dest_id", "101"}, {"depart_city", "1"}, {"mark", "跟团游"}}));
    EXPECT_EQ(productsOf(all).size(), 10u);
    auto products = productsOf(narrowed);
    ASSERT_FALSE(products.empty());
    EXPECT_EQ(narrowed.name, kEnd);
    for (const auto& product : products) {
        EXPECT_NE(product->title().find("跟团游"), std::string::npos) << product->title();
        EXPECT_EQ(product->desc().rfind("北京出发", 0), 0u) << product->desc();
    }
    // The catalogue's own count for the same search sets the expected size; because that is less
    // than a page, the end notification is posted.
    TravelCatalogue::ProductQuery query{"101", 1, "跟团游", 1};
    EXPECT_EQ(products.size(), service.catalogue().matchCount(query));

    // An unknown destination, with no page given, gives an empty page and therefore the end
    // notification.
    EXPECT_EQ(load(Value::dictionary({{"dest_id", "999"}})).name, kEnd);
}

// The page is the last one when it is empty, or shorter than a positive top-level "size".
TEST_F(BookProductModelTest, TopLevelSizeDecidesTheLastPage)
{
    struct Case {
        size_t products;
        Value size;  // nil: no "size"
        const char* notification;
    };
    // Worked cases: 7 products with a size of "10" or " 10条" end the list, since the leading 10 is
    // read. A size of 0, -1, "abc", null or 1e-5 reads as zero or less, so it never ends a page. A
    // size of 7.9 reads as 7, and 7 is not shorter than 7. A size of 1e20 clamps to the largest
    // integer, so 7 is shorter and the list ends.
    const Case cases[] = {
        {10, 10, kProducts}, {7, 10, kEnd}, {10, Value(), kProducts}, {0, 10, kEnd},
        {0, Value(), kEnd}, {7, "10", kEnd}, {7, 0, kProducts}, {7, -1, kProducts},
        {7, "abc", kProducts}, {7, " 10条", kEnd}, {11, 10, kProducts}, {7, Value::null(), kProducts},
        // Beyond 64 bits the reply's integer is a double, which saturates as every number does.
        {7, 1e20, kEnd}, {7, "1e+20", kEnd}, {7, 7.9, kProducts}, {7, 1e-5, kProducts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.products) + " products, size " + c.size.toJson());
        // The case is captured by value, so the handler outlives the loop variable. Items carry
        // only an "id", and "size" goes into the reply's top level, not into "data".
        api.server().handle(BookProductModel::searchPath, [c](const Value&) {
            AppApiServer::Reply reply;
            reply.data = Value::Array{};
            for (size_t i = 0; i < c.products; ++i)
                reply.data.append(Value::dictionary({{"id", int(i)}}));
            if (!c.size.isNil())
                reply.extra["size"] = c.size;
            return reply;
        });
        Notification posted = load(Value::Dictionary{});
        EXPECT_EQ(posted.name, c.notification);
        EXPECT_EQ(productsOf(posted).size(), c.products);
    }
}

TEST_F(BookProductModelTest, ProductsOfTheWrongShapeGiveEmptyTexts)
{
    api.server().handle(BookProductModel::searchPath, [](const Value&) {
        AppApiServer::Reply reply;
        // Numbers become text (7 becomes "7", 1999 becomes "1999"), a null becomes "<null>", a
        // missing title becomes "", and a non-object item becomes a product with an empty id.
        reply.data = Value::fromJson(R"([{"id": 7, "lowest_price": 1999, "url": null}, "not a product"])");
        reply.extra["size"] = 10;
        return reply;
    });
    auto products = productsOf(load(Value()));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0]->productId(), "7");
    EXPECT_EQ(products[0]->price(), "1999");
    EXPECT_EQ(products[0]->url(), "<null>");
    EXPECT_EQ(products[0]->title(), "");
    EXPECT_EQ(products[1]->productId(), "");

    // A "data" that is not a list is an empty page.
    api.server().handle(BookProductModel::searchPath, [](const Value&) {
        AppApiServer::Reply reply;
        // A "size" inside "data" is not read; the non-list data gives an empty page and therefore
        // the end notification.
        reply.data = Value::dictionary({{"size", 10}, {"list", Value::array({1})}});
        return reply;
    });
    Notification posted = load(Value());
    EXPECT_EQ(posted.name, kEnd);
    EXPECT_EQ(posted.objectValue, Value(Value::Array{}));
}

TEST_F(BookProductModelTest, FailuresPostATextForTheUser)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Value parameters;
        std::string expected;
    };
    // The order matters. restorePath undoes the earlier failPath so that the real handler rejects
    // page "two", and stopping the server comes last because it stays stopped for the rest of the
    // loop.
    const Case cases[] = {
        {"error envelope", [&] { service.failPath(BookProductModel::searchPath, "系统繁忙"); },
         Value::Dictionary{}, "获取产品列表失败\n系统繁忙"},
        {"unreadable page", [&] { service.restorePath(BookProductModel::searchPath); },
         Value::dictionary({{"page", "two"}}), "获取产品列表失败\n参数错误：page"},
        {"server down", [&] { api.server().stop(); }, Value::Dictionary{}, "获取产品列表失败~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Notification posted = load(c.parameters);
        EXPECT_EQ(posted.name, kFailure);
        EXPECT_EQ(posted.objectValue, Value(c.expected));
    }
}

// Loaders don't know each other: every one in flight posts its own page, and none is cancelled.
TEST_F(BookProductModelTest, LoadsInFlightTogetherEachPostTheirOwnResult)
{
    const Value requests[] = {
        Value::dictionary({{"page", "1"}, {"dest_id", "101"}}),
        Value::dictionary({{"page", "2"}, {"dest_id", "101"}}),
        Value::dictionary({{"page", "3"}, {"dest_id", "101"}}),
        Value::dictionary({{"page", "1"}, {"dest_id", "201"}, {"depart_city", "2"}}),
        Value::dictionary({{"page", "1"}, {"dest_id", "102"}}),
        Value::dictionary({{"page", "2"}, {"dest_id", "102"}}),
    };
    // Only weak references are kept, so each loader stays alive through its own request, and
    // expiry below shows it is released after posting.
    std::vector<std::weak_ptr<BookProductModel>> loaders;
    for (const Value& parameters : requests) {
        auto loader = std::make_shared<BookProductModel>();
        loader->loadProducts(parameters);
        loaders.push_back(loader);
    }
    ASSERT_TRUE(spinUntil([&] { return log.posts.size() >= std::size(requests); }));
    for (const auto& loader : loaders)
        EXPECT_TRUE(spinUntil([&] { return loader.expired(); }));
    ASSERT_EQ(log.posts.size(), std::size(requests));

    // Each result is recognised by its first product; the expected pages come from the catalogue.
    std::multiset<std::string> expected;
    std::multiset<std::string> got;
    for (const Value& parameters : requests) {
        TravelCatalogue::ProductQuery query;
        query.destId = parameters["dest_id"].asString();
        // The one request with a departure city asks for city 2; the others use 0, which leaves
        // the city open.
        query.departCity = parameters.contains("depart_city") ? 2 : 0;
        query.page = std::stoll(parameters["page"].asString());
        Value page = service.catalogue().searchProducts(query, host());
        // Each page is keyed by its first product id, or "(empty)". Multisets are used because the
        // posts may arrive in any order.
        expected.insert(page.count() ? page.at(0)["id"].description() : "(empty)");
    }
    for (const Notification& posted : log.posts) {
        auto products = productsOf(posted);
        got.insert(products.empty() ? "(empty)" : products[0]->productId());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(log.count(kFailure), 0u);
}

} // namespace
