/*
 * Builds a fixed travel catalogue in the constructor: departure cities, marks, areas with their
 * destinations, products generated per destination, and articles spread over the destinations. The
 * query methods turn these records into Value dictionaries. Their image and page URLs point at the
 * given host, or at the page site when one is set. The content hash, version offer and page site
 * have setters and are read and written under mutex_; the other records are built only in the
 * constructor.
 */
#include "service/TravelCatalogue.h"

#include <algorithm>

namespace {

// dests has five slots. An area that lists fewer leaves the rest zeroed, and the constructor stops
// at the first id of 0.
struct AreaEntry {
    const char* name;
    struct Dest {
        int64_t id;
        const char* name;
        int products;
    } dests[5];
};

// Enough products for several pages in a few places (东京: three pages, the last one short; 大阪: one
// full page and nothing after it) and a short single page elsewhere.
const AreaEntry kAreas[] = {
    {"日本", {{101, "东京", 23}, {102, "大阪", 10}, {103, "京都", 12}, {104, "北海道", 7}, {105, "冲绳", 5}}},
    {"东南亚", {{201, "普吉岛", 14}, {202, "巴厘岛", 9}, {203, "新加坡", 6}, {204, "清迈", 4}}},
    {"海岛", {{301, "马尔代夫", 8}, {302, "塞班岛", 5}, {303, "大溪地", 3}}},
    {"欧洲", {{401, "法国", 11}, {402, "意大利", 9}, {403, "瑞士", 6}, {404, "冰岛", 4}}},
    {"澳新", {{501, "澳大利亚", 8}, {502, "新西兰", 6}}},
    {"北美", {{601, "美国西海岸", 7}, {602, "加拿大", 5}}},
};

// Departure cities; id 0 stands for every city.
const std::pair<int64_t, const char*> kCities[] = {
    {0, "全部"}, {1, "北京"}, {2, "上海"}, {3, "广州"}, {4, "深圳"}, {5, "成都"}, {6, "杭州"},
};

// Index 0 is the catch-all; products take their marks only from indexes 1 to 5.
const char* const kMarks[] = {"全部", "跟团游", "自由行", "半自助游", "邮轮", "定制游"};

const char* const kThemes[] = {"经典全景", "深度漫游", "亲子乐园", "美食寻味", "温泉休闲", "摄影之旅", "蜜月浪漫", "城市漫步"};

const char* const kArticleTopics[] = {
    "第一次去怎么玩", "当地人私藏的十家小馆", "冬季出行穿衣指南", "带孩子出游的五个建议", "不可错过的夜景",
    "交通卡怎么买最划算", "雨天也好玩的去处", "签证办理一次说清",
};
constexpr size_t kArticleCount = 26;

// Each id must be one that addProductsFor makes, the destination id times 100 plus a 1-based
// index: 10101 is the first product of 东京 (101).
const int64_t kFocusProducts[] = {10101, 20101, 30101, 40101};
const int64_t kRecommendProducts[] = {10201, 10301, 20201, 50101, 60101};

// Destinations of this area are delivered with their id as a numeric text, as the service does for
// some of its records.
const char* const kAreaWithTextIds = "北美";

std::string imageUrl(const std::string& host, const std::string& name)
{
    return "http://" + host + "/images/" + name + ".png";
}

std::string priceText(int amount)
{
    return "￥" + std::to_string(amount) + "起";
}

} // namespace

TravelCatalogue::TravelCatalogue()
    : contentHash_("5d41402abc4b2a76")
{
    for (const auto& [id, name] : kCities)
        cities_.emplace_back(id, name);
    for (const char* mark : kMarks)
        marks_.emplace_back(mark);

    for (const AreaEntry& area : kAreas) {
        areas_.emplace_back(area.name);
        for (const AreaEntry::Dest& dest : area.dests) {
            if (dest.id == 0)
                break;
            destinations_.push_back({dest.id, dest.name, area.name});
            addProductsFor(destinations_.back(), dest.products);
        }
    }

    for (size_t i = 0; i < kArticleCount; ++i) {
        // With 20 destinations, article i takes destination 5i mod 20. Articles 1, 5 and 9 get 东京
        // (index 0), article 2 gets 普吉岛 (index 5) and article 4 gets 冰岛 (index 15).
        const Destination& destination = destinations_[(i * 5) % destinations_.size()];
        std::string topic = kArticleTopics[i % std::size(kArticleTopics)];
        Value layout;
        // Cycles the layout through number, text and absent: i = 0 gives 1, i = 1 "1", i = 2 "2",
        // i = 3 2, and i = 4 no key.
        switch (i % 5) {
        case 0: layout = 1; break;
        case 1: layout = "1"; break;
        case 2: layout = "2"; break;
        case 3: layout = 2; break;
        default: break;  // no "layout": the normal cell
        }
        articles_.push_back({int64_t(i + 1), destination.name + "旅行攻略：" + topic,
                             "编辑实地走访，带你了解" + destination.name + "的" + topic + "。", layout});
    }
}

void TravelCatalogue::addProductsFor(const Destination& destination, int count)
{
    // Spreads base prices by destination: 东京 (101) gets 1999 + 300 + 700 = 2999 and 冲绳 (105) gets
    // 1999 + 1500 + 700 = 4199.
    const int base = 1999 + int(destination.id % 100) * 300 + int(destination.id / 100) * 700;
    for (int k = 0; k < count; ++k) {
        // Days, mark and city cycle with k. 东京's first product (k = 0) is 10101: 4 days, 跟团游, from
        // 北京, at 2999. Its second is 10102: 5 days, 自由行, from 上海, at 3136.
        const int days = 4 + k % 5;
        const std::string mark = kMarks[1 + k % 5];
        const int64_t city = 1 + k % 6;
        Product product;
        product.id = destination.id * 100 + k + 1;
        product.destId = destination.id;
        product.departCity = city;
        product.mark = mark;
        product.title = "【" + destination.name + "】" + kThemes[k % std::size(kThemes)] + "·" +
                        std::to_string(days) + "日" + mark;
        // kCities is indexed by id here, which holds because its ids run 0 to 6 in order and city
        // is always 1 to 6.
        product.subtitle = std::string(kCities[city].second) + "出发，含往返机票与" + std::to_string(days - 1) +
                           "晚酒店";
        // The step of 137 mod 2000 keeps every price less than 2000 above the base, and diyPrice
        // is always 800 more.
        product.price = base + (k * 137) % 2000;
        product.diyPrice = product.price + 800;
        products_.push_back(std::move(product));
    }
}

Value TravelCatalogue::productObject(const Product& product, const std::string& host) const
{
    // The "：" of every second product is the full-width colon, which the product row also handles.
    std::string colon = product.id % 2 ? ":" : "：";
    return Value::dictionary({
        {"id", product.id},
        {"title", product.title},
        {"subtitle", product.subtitle},
        {"lowest_price", priceText(product.price)},
        {"diy_total_price", "自由行总价" + colon + "￥" + std::to_string(product.diyPrice)},
        {"img", imageUrl(host, "product-" + std::to_string(product.id))},
        {"url", pageBase(host) + "/Product/index.html?id=" + std::to_string(product.id)},
    });
}

Value TravelCatalogue::articleObject(const Article& article, const std::string& host) const
{
    Value object = Value::dictionary({
        {"id", article.id},
        {"title", article.title},
        {"desc", article.desc},
        {"img", imageUrl(host, "article-" + std::to_string(article.id))},
        {"url", pageBase(host) + "/Article/index.html?id=" + std::to_string(article.id)},
    });
    object.set("layout", article.layout);  // nil leaves the key out
    return object;
}

Value TravelCatalogue::homePage(const std::string& host) const
{
    auto card = [&](int64_t productId, const std::string& picture) {
        auto found = std::find_if(products_.begin(), products_.end(),
                                  [&](const Product& product) { return product.id == productId; });
        const Product& product = *found;
        return Value::dictionary({
            {"id", product.id},
            {"title", product.title},
            {"sub_title", product.subtitle},
            {"img", imageUrl(host, picture)},
            {"img_url", pageBase(host) + "/Product/index.html?id=" + std::to_string(product.id)},
            {"price", priceText(product.price)},
        });
    };

    Value focus = Value::Array{};
    for (size_t i = 0; i < std::size(kFocusProducts); ++i)
        focus.append(card(kFocusProducts[i], "banner-" + std::to_string(i + 1)));
    Value recommend = Value::Array{};
    for (int64_t id : kRecommendProducts)
        recommend.append(card(id, "product-" + std::to_string(id)));

    // The home page is article page 1 with focus, recommend and hash added to the same dictionary.
    Value data = articlePage(1, host);
    data.set("focus", focus);
    data.set("recommend", recommend);
    data.set("hash", contentHash());
    return data;
}

Value TravelCatalogue::articlePage(int64_t page, const std::string& host) const
{
    Value list = Value::Array{};
    // Pages below 1 give an empty list, and the check keeps page - 1 from wrapping when cast to
    // unsigned. Page n holds articles from (n - 1) × articlePageSize onward; a page past the end
    // is empty.
    if (page >= 1) {
        const uint64_t first = uint64_t(page - 1) * articlePageSize;
        for (uint64_t i = first; i < articles_.size() && i < first + articlePageSize; ++i)
            list.append(articleObject(articles_[i], host));
    }
    return Value::dictionary({{"article", list}});
}

Value TravelCatalogue::product(const std::string& id, const std::string& host) const
{
    for (const Product& product : products_) {
        // Ids are compared as decimal text, so "010101" or " 10101" match nothing and yield nil.
        if (std::to_string(product.id) == id)
            return productObject(product, host);
    }
    return Value();
}

Value TravelCatalogue::article(const std::string& id, const std::string& host) const
{
    for (const Article& article : articles_) {
        if (std::to_string(article.id) == id)
            return articleObject(article, host);
    }
    return Value();
}

Value TravelCatalogue::conditions(const std::string& host) const
{
    auto destinationObject = [&](const Destination& destination) {
        // 北美's destinations carry ids such as "601" as text and every other area numbers such as
        // 101. matches compares destId as text, so both forms select the same products.
        Value id = destination.area == kAreaWithTextIds ? Value(std::to_string(destination.id))
                                                        : Value(destination.id);
        return Value::dictionary({
            {"id", id},
            {"name", destination.name},
            {"img", imageUrl(host, "dest-" + std::to_string(destination.id))},
        });
    };

    Value dests = Value::Array{};
    Value areas = Value::Array{};
    // Each destination appears twice, flat under "dests" and under its area in "areas", in table
    // order in both.
    for (const std::string& area : areas_) {
        Value areaDests = Value::Array{};
        for (const Destination& destination : destinations_) {
            if (destination.area == area)
                areaDests.append(destinationObject(destination));
        }
        areas.append(Value::dictionary({{"name", area}, {"dests", areaDests}}));
    }
    for (const Destination& destination : destinations_)
        dests.append(destinationObject(destination));

    Value cities = Value::Array{};
    for (const auto& [id, name] : cities_)
        cities.append(Value::dictionary({{"id", id}, {"name", name}}));
    Value marks = Value::Array{};
    for (const std::string& mark : marks_)
        marks.append(mark);

    return Value::dictionary({{"dests", dests}, {"cities", cities}, {"marks", marks}, {"areas", areas}});
}

bool TravelCatalogue::matches(const Product& product, const ProductQuery& query) const
{
    // An empty destId, a departCity of 0, and an empty mark or allMark each match everything; the
    // three filters must all pass.
    if (!query.destId.empty() && query.destId != std::to_string(product.destId))
        return false;
    if (query.departCity != 0 && query.departCity != product.departCity)
        return false;
    if (!query.mark.empty() && query.mark != allMark && query.mark != product.mark)
        return false;
    return true;
}

size_t TravelCatalogue::matchCount(const ProductQuery& query) const
{
    return size_t(std::count_if(products_.begin(), products_.end(),
                                [&](const Product& product) { return matches(product, query); }));
}

Value TravelCatalogue::searchProducts(const ProductQuery& query, const std::string& host) const
{
    Value list = Value::Array{};
    if (query.page < 1)
        return list;
    // index counts only matching products, so page 2 holds matches productPageSize up to 2 ×
    // productPageSize - 1 in catalogue order. Every product is scanned even once the page is full.
    const uint64_t first = uint64_t(query.page - 1) * productPageSize;
    uint64_t index = 0;
    for (const Product& product : products_) {
        if (!matches(product, query))
            continue;
        if (index >= first && index < first + productPageSize)
            list.append(productObject(product, host));
        ++index;
    }
    return list;
}

std::string TravelCatalogue::contentHash() const
{
    std::lock_guard lock(mutex_);
    return contentHash_;
}

void TravelCatalogue::setContentHash(std::string hash)
{
    std::lock_guard lock(mutex_);
    contentHash_ = std::move(hash);
}

std::optional<TravelCatalogue::VersionOffer> TravelCatalogue::versionOffer() const
{
    std::lock_guard lock(mutex_);
    return versionOffer_;
}

void TravelCatalogue::setVersionOffer(std::optional<VersionOffer> offer)
{
    std::lock_guard lock(mutex_);
    versionOffer_ = std::move(offer);
}

std::string TravelCatalogue::pageSite() const
{
    std::lock_guard lock(mutex_);
    return pageSite_;
}

void TravelCatalogue::setPageSite(std::string site)
{
    std::lock_guard lock(mutex_);
    pageSite_ = std::move(site);
}

std::string TravelCatalogue::pageBase(const std::string& host) const
{
    std::string site = pageSite();
    return site.empty() ? "http://" + host : site;
}

Value TravelCatalogue::versionRecord(const VersionOffer& offer)
{
    // platform is always "ios"; every other field comes from the offer as given.
    return Value::dictionary({
        {"version", offer.version},
        {"platform", "ios"},
        {"version_num", offer.versionNum},
        {"desc", offer.desc},
        {"pkg_url", offer.pkgUrl},
        {"type", offer.type},
        {"interval", offer.interval},
    });
}
