#include "service/TravelCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const std::string kHost = "127.0.0.1:8080";

// Walks pages from 1 until one comes back empty, checking that no page exceeds productPageSize and
// that no product id shows up twice. The query is taken by value, so the caller's page field is
// untouched. The result is the set of distinct ids across all pages.
std::set<std::string> allIds(const TravelCatalogue& catalogue, TravelCatalogue::ProductQuery query)
{
    std::set<std::string> ids;
    for (query.page = 1;; ++query.page) {
        Value page = catalogue.searchProducts(query, kHost);
        EXPECT_LE(page.count(), size_t(TravelCatalogue::productPageSize));
        if (page.count() == 0)
            break;
        for (const Value& product : page.asArray())
            EXPECT_TRUE(ids.insert(product["id"].description()).second) << "twice: " << product["id"].description();
    }
    return ids;
}

TEST(TravelCatalogue, ArticlesComeInPagesAndMixTheLayoutSpellings)
{
    TravelCatalogue catalogue;
    // Requires more than two full pages and a count that is not a multiple of the page size, so
    // the last page is short.
    ASSERT_GT(catalogue.articleCount(), size_t(2 * TravelCatalogue::articlePageSize));
    ASSERT_NE(catalogue.articleCount() % TravelCatalogue::articlePageSize, 0u);  // a short last page

    std::set<Value::Type> layoutKinds;
    bool missingLayout = false;
    size_t total = 0;
    // Four pages are expected to hold every article; the total check below fails if the catalogue
    // grows past that.
    for (int64_t page = 1; page <= 4; ++page) {
        Value articles = catalogue.articlePage(page, kHost)["article"];
        total += articles.count();
        for (const Value& article : articles.asArray()) {
            EXPECT_TRUE(article["title"].isString());
            // Each article picture lies on the given host and is named after the article id.
            EXPECT_EQ(article["img"], Value("http://" + kHost + "/images/article-" + article["id"].description() + ".png"));
            // The checks below require layout to appear as an integer on some articles, as a
            // string on others, and to be absent on at least one.
            if (article.contains("layout"))
                layoutKinds.insert(article["layout"].type());
            else
                missingLayout = true;
        }
    }
    EXPECT_EQ(total, catalogue.articleCount());
    EXPECT_EQ(layoutKinds, (std::set<Value::Type>{Value::Type::Integer, Value::Type::String}));
    EXPECT_TRUE(missingLayout);
    // Page 0 and negative pages give an empty array rather than an error.
    EXPECT_EQ(catalogue.articlePage(0, kHost)["article"], Value(Value::Array{}));
    EXPECT_EQ(catalogue.articlePage(-3, kHost)["article"], Value(Value::Array{}));

    Value home = catalogue.homePage(kHost);
    // The home page carries exactly the first article page.
    EXPECT_EQ(home["article"], catalogue.articlePage(1, kHost)["article"]);
    EXPECT_GT(home["focus"].count(), 0u);
    EXPECT_GT(home["recommend"].count(), 0u);
    for (const Value& card : home["recommend"].asArray()) {
        for (const char* key : {"id", "title", "sub_title", "img", "img_url", "price"})
            EXPECT_TRUE(card.contains(key)) << key;
    }
    EXPECT_EQ(home["hash"], Value(catalogue.contentHash()));
}

TEST(TravelCatalogue, ConditionsNameEveryDestinationOnce)
{
    TravelCatalogue catalogue;
    Value conditions = catalogue.conditions(kHost);
    std::set<std::string> inAreas;
    bool textIds = false;
    bool fiveInOneArea = false;
    for (const Value& area : conditions["areas"].asArray()) {
        EXPECT_FALSE(area["name"].asString().empty());
        fiveInOneArea |= area["dests"].count() == 5;
        for (const Value& dest : area["dests"].asArray()) {
            textIds |= dest["id"].isString();
            // The insert fails the check if a destination appears in two areas.
            EXPECT_TRUE(inAreas.insert(dest["id"].description()).second);
            EXPECT_FALSE(dest["name"].asString().empty());
            EXPECT_EQ(dest["img"], Value("http://" + kHost + "/images/dest-" + dest["id"].description() + ".png"));
            // Every destination can be booked.
            EXPECT_GT(catalogue.matchCount({dest["id"].description(), 0, "", 1}), 0u);
        }
    }
    // The distinct destinations across all areas must equal the flat destination list in count.
    EXPECT_EQ(inAreas.size(), conditions["dests"].count());
    EXPECT_TRUE(textIds);
    EXPECT_TRUE(fiveInOneArea);
    // The first city has id 0, and the first mark is the same text that search treats like no type
    // at all.
    EXPECT_EQ(conditions["cities"].at(0), Value::dictionary({{"id", 0}, {"name", "全部"}}));
    EXPECT_EQ(conditions["marks"].at(0), Value("全部"));
}

TEST(TravelCatalogue, SearchPagesThroughEveryMatchOnce)
{
    TravelCatalogue catalogue;
    struct Case {
        const char* name;
        TravelCatalogue::ProductQuery query;
    };
    // ProductQuery is given as destination id, departure city number, type text and page. The
    // cases cover no filter, each filter alone, all three together, the all-types text, and
    // unknown values that match nothing.
    const Case cases[] = {
        {"everything", {"", 0, "", 1}},
        {"one destination", {"101", 0, "", 1}},
        {"all types", {"101", 0, "全部", 1}},
        {"departure city", {"101", 2, "", 1}},
        {"type", {"201", 0, "自由行", 1}},
        {"all three", {"101", 1, "跟团游", 1}},
        {"unknown destination", {"999", 0, "", 1}},
        {"unknown type", {"101", 0, "潜水", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> ids = allIds(catalogue, c.query);
        // Paging must yield exactly matchCount distinct ids, so pages neither skip nor repeat
        // products.
        EXPECT_EQ(ids.size(), catalogue.matchCount(c.query));
    }
    EXPECT_GT(catalogue.matchCount({"101", 0, "", 1}), size_t(2 * TravelCatalogue::productPageSize));
    // Destination 102 fills exactly one page, so page 2 must come back empty for allIds to stop.
    EXPECT_EQ(catalogue.matchCount({"102", 0, "", 1}), size_t(TravelCatalogue::productPageSize));
    EXPECT_EQ(catalogue.matchCount({"101", 0, "全部", 1}), catalogue.matchCount({"101", 0, "", 1}));
    EXPECT_EQ(catalogue.matchCount({"999", 0, "", 1}), 0u);

    // Filters really filter: each product of a narrowed search carries its city and type.
    const Value narrowed = catalogue.searchProducts({"101", 2, "自由行", 1}, kHost);
    // A narrowed search must not be empty, or the loop below would check nothing.
    EXPECT_GT(narrowed.count(), 0u);
    for (const Value& product : narrowed.asArray()) {
        EXPECT_NE(product["title"].asString().find("自由行"), std::string::npos);
        // rfind from position 0 tests that the subtitle starts with the departure city's text.
        EXPECT_EQ(product["subtitle"].asString().rfind("上海出发", 0), 0u);
    }
    // Page 0 of a search also gives an empty array.
    EXPECT_EQ(catalogue.searchProducts({"101", 0, "", 0}, kHost), Value(Value::Array{}));
}

TEST(TravelCatalogue, HashAndVersionOfferAreSettable)
{
    TravelCatalogue catalogue;
    EXPECT_FALSE(catalogue.contentHash().empty());
    catalogue.setContentHash("abc");
    EXPECT_EQ(catalogue.homePage(kHost)["hash"], Value("abc"));

    // No version offer exists until setVersionOffer is called.
    EXPECT_FALSE(catalogue.versionOffer());
    TravelCatalogue::VersionOffer offer;
    offer.type = 3;
    offer.interval = 7;
    offer.pkgUrl = "https://example.invalid/corvel";
    catalogue.setVersionOffer(offer);
    ASSERT_TRUE(catalogue.versionOffer());
    // versionRecord copies the offer's fields into a dictionary with platform fixed to ios. Fields
    // left at their defaults are compared against the offer itself.
    EXPECT_EQ(TravelCatalogue::versionRecord(*catalogue.versionOffer()),
              Value::dictionary({{"version", offer.version}, {"platform", "ios"}, {"version_num", offer.versionNum},
                                 {"desc", offer.desc}, {"pkg_url", "https://example.invalid/corvel"},
                                 {"type", 3}, {"interval", 7}}));
    catalogue.setVersionOffer(std::nullopt);
    EXPECT_FALSE(catalogue.versionOffer());
}

TEST(TravelCatalogue, PagesCanLieOnAnotherSiteWhilePicturesStay)
{
    TravelCatalogue catalogue;
    // Page links move to the other site while pictures stay on the host passed to each call.
    catalogue.setPageSite("http://127.0.0.1:9001");
    Value home = catalogue.homePage(kHost);
    Value product = catalogue.searchProducts({"101", 0, "", 1}, kHost).at(0);
    const Value* links[] = {&home["focus"].at(0)["img_url"], &home["recommend"].at(0)["img_url"],
                            &home["article"].at(0)["url"], &product["url"]};
    for (const Value* link : links)
        EXPECT_EQ(link->asString().rfind("http://127.0.0.1:9001/", 0), 0u) << link->asString();
    EXPECT_EQ(product["img"].asString().rfind("http://" + kHost + "/images/", 0), 0u);

    // An empty page site sends links back to the host.
    catalogue.setPageSite("");
    EXPECT_EQ(catalogue.homePage(kHost)["focus"].at(0)["img_url"].asString().rfind("http://" + kHost + "/", 0), 0u);
}

} // namespace
