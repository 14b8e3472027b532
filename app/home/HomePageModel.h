#pragma once

// Everything the home page shows and how it is loaded: the banners (topList), the recommended
// products (recommendList) and the articles (articleList, further pages appended), from
// "/api/index/index.json".
//
// The data of the last successful first page is cached under "homePageCache" (app scope), so that
// the next start shows it at once (initWithLoadCacheData); further pages are never cached. The home
// content hash of a first page is kept under "indexContentHash", and checkIndexUpdate asks
// "/api/index/get_content_hash.json" whether it changed since.
//
// Notifications, on the default centre with no object:
//   "HomePageModelSuccess"    user info {}: a first page was loaded, or a further page brought articles
//   "IndexContentUpdateRead"  no user info: right after the success of a first page
//   "HomePageModelEnd"        user info {}: a further page brought no articles
//   "HomePageModelFailure"    user info {"errdesc": text}: the reply's error description (empty when
//                             it has none), or "网络异常，请稍后再试" when no reply came
//   "IndexContentUpdate"      no user info: the hash check found a new hash
// A failure leaves the lists, currentPage and the cache as they were; the hash check fails silently.
//
// Lives in a shared_ptr; a request keeps the model alive until its reply is handled. Main thread only.
// Loads may overlap: nothing orders their replies.

#include "app/home/ArticleModel.h"
#include "app/home/ProductModel.h"
#include "core/base/AppBaseModel.h"

#include <cstdint>
#include <memory>
#include <vector>

class HomePageModel : public AppBaseModel {
public:
    using ProductList = std::vector<std::shared_ptr<ProductModel>>;
    using ArticleList = std::vector<std::shared_ptr<ArticleModel>>;

    static constexpr const char* homePagePath = "/api/index/index.json";
    static constexpr const char* contentHashPath = "/api/index/get_content_hash.json";
    static constexpr const char* cacheKey = "homePageCache";
    static constexpr const char* contentHashKey = "indexContentHash";
    static constexpr const char* successNotification = "HomePageModelSuccess";
    static constexpr const char* contentReadNotification = "IndexContentUpdateRead";
    static constexpr const char* endNotification = "HomePageModelEnd";
    static constexpr const char* failureNotification = "HomePageModelFailure";
    static constexpr const char* contentUpdateNotification = "IndexContentUpdate";
    static constexpr const char* networkErrorText = "网络异常，请稍后再试";

    // Creation
    HomePageModel() = default;  // empty lists, currentPage 1
    // A new model showing the cached first page; empty when the cache holds no dictionary.
    static std::shared_ptr<HomePageModel> initWithLoadCacheData();

    // Loading
    void loadData();          // the first page
    void loadMoreData();      // the article page after currentPage
    void checkIndexUpdate();  // only once a hash is stored

    // Building from a payload
    // Replaces the three lists from a payload dictionary and answers yes; a payload that is not a
    // dictionary, or whose "focus", "recommend" and "article" are all empty, changes nothing: no.
    bool formatCustomData(const Value& customData);
    ProductList getProductFromCustomData(const Value& list) const;  // empty unless a list
    ArticleList getArticleFromCustomData(const Value& list) const;  // empty unless a list
    // Stores the payload's "hash" under "indexContentHash" when it is a non-empty text.
    void saveHash(const Value& customData);

    // Properties
    const ProductList& topList() const { return topList_; }
    void setTopList(ProductList value) { topList_ = std::move(value); }
    const ProductList& recommendList() const { return recommendList_; }
    void setRecommendList(ProductList value) { recommendList_ = std::move(value); }
    const ArticleList& articleList() const { return articleList_; }
    void setArticleList(ArticleList value) { articleList_ = std::move(value); }
    int64_t currentPage() const { return currentPage_; }
    void setCurrentPage(int64_t value) { currentPage_ = value; }

private:
    std::shared_ptr<HomePageModel> self();
    void firstPageLoaded(const Value& reply);
    void furtherPageLoaded(const Value& reply);
    void postFailure(const Value& reply) const;

    ProductList topList_;
    ProductList recommendList_;
    ArticleList articleList_;
    int64_t currentPage_ = 1;
};
