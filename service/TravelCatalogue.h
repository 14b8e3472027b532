#pragma once

// What the local travel service has to offer: the home page (banners, recommended products, articles
// in pages), the booking conditions (areas with their destinations, departure cities, type marks), a
// product catalogue that the booking search pages through, the home content hash and the update offer
// of the online check.
//
// The content is made once, in the constructor, and never changes; the content hash and the version
// offer can be changed at any time from any thread (a test or the console sets them while the
// server's threads read them). Pictures and pages are addressed on the host that asks, so every
// answer takes that host ("127.0.0.1:8080"): pictures are http://<host>/images/<name>.png. The pages
// of products and articles can be put on another site instead, to try the app with another site's
// links (setPageSite).
//
// Answers are the "data" payloads of the app API, as JSON-shaped values.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TravelCatalogue {
public:
    static constexpr int articlePageSize = 10;
    static constexpr int productPageSize = 10;
    static constexpr const char* allMark = "全部";

    // The update record of the online check, written as its top-level "version" object.
    struct VersionOffer {
        std::string version = "1.4.0";
        std::string versionNum = "10400";
        std::string desc = "1. 首页改版\n2. 修复已知问题";
        std::string pkgUrl = "https://itunes.apple.com/cn/app/id1000000000";
        int type = 1;      // 1 ordinary, 2 forced, 3 may be ignored for good
        int interval = 0;  // days before an ordinary offer of the same version shows again
    };

    // One booking search. Empty texts and a departure city of 0 mean "any".
    struct ProductQuery {
        std::string destId;
        int64_t departCity = 0;
        std::string mark;
        int64_t page = 1;
    };

    TravelCatalogue();
    TravelCatalogue(const TravelCatalogue&) = delete;
    TravelCatalogue& operator=(const TravelCatalogue&) = delete;

    // Home
    // {"focus", "recommend", "article" (the first article page), "hash"}.
    Value homePage(const std::string& host) const;
    // {"article": the articles of page `page` (1 is the first page); empty past the last page}.
    Value articlePage(int64_t page, const std::string& host) const;
    size_t articleCount() const { return articles_.size(); }

    // Pages
    // The product or article whose id is the text `id` ("10201"), as the lists write it (with its
    // "title", "img", "url", ...); nil when there is none.
    Value product(const std::string& id, const std::string& host) const;
    Value article(const std::string& id, const std::string& host) const;

    // Booking
    // {"dests" (every destination), "cities", "marks", "areas"}.
    Value conditions(const std::string& host) const;
    // The products of one page of a search, in catalogue order; empty past the last page.
    Value searchProducts(const ProductQuery& query, const std::string& host) const;
    // Every product that the search matches, before paging.
    size_t matchCount(const ProductQuery& query) const;

    // Settable state
    std::string contentHash() const;
    void setContentHash(std::string hash);
    std::optional<VersionOffer> versionOffer() const;  // none unless set
    void setVersionOffer(std::optional<VersionOffer> offer);
    // The site that the banners, products and articles link to, "http://HOST[:PORT]"; empty (the
    // default) for the host that asks. Pictures stay on the host that asks.
    std::string pageSite() const;
    void setPageSite(std::string site);
    static Value versionRecord(const VersionOffer& offer);

private:
    struct Destination {
        int64_t id;
        std::string name;
        std::string area;
    };
    struct Product {
        int64_t id;
        int64_t destId;
        int64_t departCity;
        std::string mark;
        std::string title;
        std::string subtitle;
        int price;
        int diyPrice;
    };
    struct Article {
        int64_t id;
        std::string title;
        std::string desc;
        Value layout;  // the service writes it sometimes as a number, sometimes as a text, sometimes not
    };

    void addProductsFor(const Destination& destination, int count);
    bool matches(const Product& product, const ProductQuery& query) const;
    Value productObject(const Product& product, const std::string& host) const;
    Value articleObject(const Article& article, const std::string& host) const;
    // The start of a page address: the page site, else "http://" and the host that asks.
    std::string pageBase(const std::string& host) const;

    std::vector<std::string> areas_;
    std::vector<Destination> destinations_;
    std::vector<std::pair<int64_t, std::string>> cities_;
    std::vector<std::string> marks_;
    std::vector<Product> products_;
    std::vector<Article> articles_;

    mutable std::mutex mutex_;
    std::string contentHash_;
    std::optional<VersionOffer> versionOffer_;
    std::string pageSite_;
};
