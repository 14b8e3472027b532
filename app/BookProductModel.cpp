/*
 * Loads one page of the product search and turns each reply item into a product object, then posts
 * either the page or an error text on the default notification centre. loadProducts sends the
 * request and captures the loader in both callbacks. productsLoaded builds the products with
 * initWithCustomData and chooses the notification. leadingInteger reads the reply's "size" text so
 * the page can be judged the last one.
 */
#include "app/BookProductModel.h"

#include "app/CommonFunction.h"
#include "platform/foundation/NotificationCenter.h"

#include <cctype>
#include <cstdint>

namespace {

// A text's leading integer, as Foundation's integerValue reads it: spaces, a sign, digits; 0 when
// there are none, and clamped instead of overflowing.
int64_t leadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // This test keeps value * 10 + digit within INT64_MAX. For "9223372036854775808", the last
        // step has value 922337203685477580, which is above (INT64_MAX - 8) / 10, so the result
        // clamps.
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    // Digits gathered as a positive number stop at INT64_MAX, so negating never overflows.
    // "-9223372036854775808" hits the clamp above and still yields INT64_MIN.
    return negative ? -value : value;
}

void postFailure(const std::string& text)
{
    NotificationCenter::defaultCenter().postObject(BookProductModel::failureNotification, Value(text));
}

} // namespace

std::shared_ptr<BookProductModel> BookProductModel::initWithCustomData(const Value& customData)
{
    auto product = std::make_shared<BookProductModel>();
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
    // A parameter that is not a dictionary, such as nil, becomes an empty one, so the search
    // carries no parameters of its own.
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
    const int64_t size = leadingInteger(getValueForKey("size", reply, ""));
    const int64_t count = int64_t(products.count());
    // For example, with "size" "10", a page of 10 posts productsNotification and a page of 7 posts
    // endNotification. A missing "size" reads as 0, and then only an empty page ends the list.
    const bool last = count == 0 || (size > 0 && count < size);
    NotificationCenter::defaultCenter().postObject(last ? endNotification : productsNotification, products);
}
