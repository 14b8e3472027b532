/*
 * Loads one page of the product search and turns each reply item into a product object, posting
 * the page or an error text on the default notification centre. loadProducts sends the request and
 * captures the loader in both callbacks; productsLoaded builds the products and decides whether
 * the page is the last one.
 */
#include "app/booking/BookProductModel.h"

#include "core/base/CommonFunction.h"
#include "core/base/TextInteger.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>

namespace {

void postFailure(const std::string& text)
{
    NotificationCenter::defaultCenter().postObject(BookProductModel::failureNotification, Value(text));
}

} // namespace

std::shared_ptr<BookProductModel> BookProductModel::initWithCustomData(const Value& customData)
{
    auto product = std::make_shared<BookProductModel>();
    // Each field is read through the new product's own getValueForKey, with "" as the default.
    product->productId_ = product->getValueForKey("id", customData, "");
    product->title_ = product->getValueForKey("title", customData, "");
    product->price_ = product->getValueForKey("lowest_price", customData, "");
    product->diyPrice_ = product->getValueForKey("diy_total_price", customData, "");
    product->desc_ = product->getValueForKey("subtitle", customData, "");
    product->image_ = product->getValueForKey("img", customData, "");
    product->url_ = product->getValueForKey("url", customData, "");
    return product;
}

void BookProductModel::loadProducts(const Value& parameters)
{
    auto loader = std::static_pointer_cast<BookProductModel>(shared_from_this());
    // A parameter that is not a dictionary, such as nil, becomes an empty one.
    Value sent = parameters.isDictionary() ? parameters : Value(Value::Dictionary{});
    sendHttpRequestWithUrl(
        searchPath, getType, sent, [loader](const Value& reply) { loader->productsLoaded(reply); },
        [loader](const HttpError&) { postFailure("获取产品列表失败~"); });
}

void BookProductModel::productsLoaded(const Value& reply)
{
    if (!CommonFunction::isRequestSuccess(reply)) {
        postFailure("获取产品列表失败\n" + CommonFunction::getRequestDesc(reply));
        return;
    }
    const Value items = getArrayForKey("data", reply);
    Value products = Value::Array{};
    for (const Value& item : items.asArray())
        products.append(Value(initWithCustomData(item)));
    // "size" is read like a number's leading digits: "10 items" gives 10, and a missing key gives
    // "" and so 0.
    const int64_t size = textIntegerValue(getValueForKey("size", reply, ""));
    const int64_t count = int64_t(products.count());
    // For example, with size 10, a page of 10 posts productsNotification and a page of 7 posts
    // endNotification. With size 0, only an empty page ends the list.
    const bool last = count == 0 || (size > 0 && count < size);
    NotificationCenter::defaultCenter().postObject(last ? endNotification : productsNotification, products);
}
