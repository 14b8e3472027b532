/*
 * Loads and caches the home page. loadData fetches the first page, caches its data, rebuilds the
 * lists and stores the content hash. loadMoreData appends further article pages and advances
 * currentPage_ only when articles come back. checkIndexUpdate compares the server's hash with the
 * stored one. Each request captures the model, and results are reported only through
 * notifications.
 */
#include "app/home/HomePageModel.h"

#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"

#include <string>

namespace {

void post(const char* name, const Value& userInfo = Value())
{
    NotificationCenter::defaultCenter().post(name, nullptr, userInfo);
}

const Value& emptyUserInfo()
{
    // One shared empty dictionary serves as the user info for every success and end notification.
    static const Value empty = Value::Dictionary{};
    return empty;
}

bool isNonEmptyText(const Value& value)
{
    return value.isString() && !value.asString().empty();
}

} // namespace

std::shared_ptr<HomePageModel> HomePageModel::initWithLoadCacheData()
{
    auto model = std::make_shared<HomePageModel>();
    // A cached value that is not a dictionary is ignored, and the model stays empty.
    Value cache = StorageCenter::sharedInstance().getObjectForKey(cacheKey);
    if (cache.isDictionary())
        model->formatCustomData(cache);
    return model;
}

std::shared_ptr<HomePageModel> HomePageModel::self()
{
    return std::static_pointer_cast<HomePageModel>(shared_from_this());
}

void HomePageModel::loadData()
{
    // The shared pointer captured by the callbacks keeps the model alive until the reply is
    // handled.
    auto model = self();
    sendHttpRequestWithUrl(
        homePagePath, getType, Value::Dictionary{},
        [model](const Value& reply) { model->firstPageLoaded(reply); },
        [model](const HttpError&) { model->postFailureNoticationName(failureNotification, networkErrorText); });
}

void HomePageModel::firstPageLoaded(const Value& reply)
{
    if (!CommonFunction::isRequestSuccess(reply)) {
        postFailure(reply);
        return;
    }
    // A new first page restarts the paging, so the next loadMoreData asks for page 2.
    currentPage_ = 1;
    // The cache follows the reply even when its data is missing or of another kind: the next start
    // then shows nothing from it.
    const Value& data = reply["data"];
    StorageCenter::sharedInstance().setObject(data, cacheKey, StorageCenter::appType);
    // If the data holds no items, the previous lists stay in place, but success is still posted.
    formatCustomData(data);
    post(successNotification, emptyUserInfo());
    post(contentReadNotification);
    // The hash is stored only from a dictionary payload. That stored hash is what lets
    // checkIndexUpdate run at all.
    if (data.isDictionary())
        saveHash(data);
}

void HomePageModel::loadMoreData()
{
    auto model = self();
    // With currentPage_ at 1, this asks for page "2", with "mark" set to "4".
    Value parameters = Value::dictionary({{"mark", "4"}, {"page", std::to_string(currentPage_ + 1)}});
    sendHttpRequestWithUrl(
        homePagePath, getType, parameters,
        [model](const Value& reply) { model->furtherPageLoaded(reply); },
        [model](const HttpError&) { model->postFailureNoticationName(failureNotification, networkErrorText); });
}

void HomePageModel::furtherPageLoaded(const Value& reply)
{
    if (!CommonFunction::isRequestSuccess(reply)) {
        postFailure(reply);
        return;
    }
    ArticleList articles = getArticleFromCustomData(getArrayForKey("article", reply["data"]));
    // An empty page leaves currentPage_ unchanged, so a retry asks for the same page again.
    if (articles.empty()) {
        post(endNotification, emptyUserInfo());
        return;
    }
    // The page counter moves only once articles have arrived, so a failed or empty page can be
    // asked for again.
    currentPage_ += 1;
    articleList_.insert(articleList_.end(), articles.begin(), articles.end());
    post(successNotification, emptyUserInfo());
}

void HomePageModel::postFailure(const Value& reply) const
{
    postFailureNoticationName(failureNotification, CommonFunction::getRequestDesc(reply));
}

void HomePageModel::checkIndexUpdate()
{
    Value stored = StorageCenter::sharedInstance().getObjectForKey(contentHashKey);
    // With no stored hash there is nothing to compare against, so no request is sent.
    if (!isNonEmptyText(stored))
        return;
    const std::string kept = stored.asString();
    auto model = self();
    sendHttpRequestWithUrl(
        contentHashPath, getType, Value::Dictionary{},
        [model, kept](const Value& reply) {
            if (!CommonFunction::isRequestSuccess(reply))
                return;
            const Value& hash = reply["hash"];
            // A missing hash or an unchanged one changes nothing.
            if (!isNonEmptyText(hash) || hash.asString() == kept)
                return;
            // Storing the new hash before posting means each change is reported once.
            StorageCenter::sharedInstance().setObject(hash, contentHashKey, StorageCenter::appType);
            post(contentUpdateNotification);
        },
        [model](const HttpError&) {});
}

bool HomePageModel::formatCustomData(const Value& customData)
{
    if (!customData.isDictionary())
        return false;
    const Value focus = getArrayForKey("focus", customData);
    const Value recommend = getArrayForKey("recommend", customData);
    const Value article = getArrayForKey("article", customData);
    // A payload with all three lists empty keeps the current lists and answers false.
    if (focus.count() == 0 && recommend.count() == 0 && article.count() == 0)
        return false;
    topList_ = getProductFromCustomData(focus);
    recommendList_ = getProductFromCustomData(recommend);
    articleList_ = getArticleFromCustomData(article);
    return true;
}

HomePageModel::ProductList HomePageModel::getProductFromCustomData(const Value& list) const
{
    ProductList products;
    // The list is reserved to the array's size, and each item becomes one product, in order.
    products.reserve(list.asArray().size());
    for (const Value& item : list.asArray())
        products.push_back(ProductModel::initWithCustomData(item));
    return products;
}

HomePageModel::ArticleList HomePageModel::getArticleFromCustomData(const Value& list) const
{
    ArticleList articles;
    articles.reserve(list.asArray().size());
    // Each item becomes one article, in order.
    for (const Value& item : list.asArray())
        articles.push_back(ArticleModel::initWithCustomData(item));
    return articles;
}

void HomePageModel::saveHash(const Value& customData)
{
    const Value& hash = customData["hash"];
    // A missing or empty hash leaves the stored one in place.
    if (isNonEmptyText(hash))
        StorageCenter::sharedInstance().setObject(hash, contentHashKey, StorageCenter::appType);
}
