/*
 * Builds a ProductModel from one decoded JSON value, reading each of its six text fields by key
 * through the model's getValueForKey, with the empty text as the default.
 */
#include "app/home/ProductModel.h"

std::shared_ptr<ProductModel> ProductModel::initWithCustomData(const Value& customData)
{
    auto product = std::make_shared<ProductModel>();
    product->pid_ = product->getValueForKey("id", customData, "");
    product->title_ = product->getValueForKey("title", customData, "");
    product->subTitle_ = product->getValueForKey("sub_title", customData, "");
    product->bgImageUrl_ = product->getValueForKey("img", customData, "");
    product->openUrl_ = product->getValueForKey("img_url", customData, "");
    product->price_ = product->getValueForKey("price", customData, "");
    return product;
}
