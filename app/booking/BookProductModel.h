#pragma once

// One class for two roles, as the booking list uses it: the loader of one page of
// "/api/product/search.json", and one product of that page (JSON keys in brackets): productId (id),
// title (title), price (lowest_price), diyPrice (diy_total_price), desc (subtitle), image (img),
// url (url). Every field is a text: a number becomes its decimal text, a missing key "".
//
// loadProducts reports on the default centre, the object in Notification::objectValue, no user info:
//   "getBookProductsCb"         object: the page's products (a list of BookProductModel objects)
//   "getBookProductsEndCb"      the same, when the page is the last one: it is empty, or the reply's
//                               top-level "size" (the page size) is above 0 and the page is shorter
//   "getBookProductsFailureCb"  object: a text for the user: "获取产品列表失败\n" and the reply's
//                               description when the reply reports an error, "获取产品列表失败~" when
//                               no reply came
// Loaders are independent: each posts its own result, whatever else is in flight, and none is
// cancelled by another.
//
// A loader lives in a shared_ptr; its request keeps it alive until the reply is handled. Main thread only.

#include "core/base/AppBaseModel.h"

#include <memory>
#include <string>

class BookProductModel : public AppBaseModel {
public:
    static constexpr const char* searchPath = "/api/product/search.json";
    static constexpr const char* productsNotification = "getBookProductsCb";
    static constexpr const char* endNotification = "getBookProductsEndCb";
    static constexpr const char* failureNotification = "getBookProductsFailureCb";

    BookProductModel() = default;  // every field ""
    // One product; anything but a dictionary counts as an empty one.
    static std::shared_ptr<BookProductModel> initWithCustomData(const Value& customData);

    // Sends the search with these parameters ("page", "dest_id", "depart_city", "mark"); nil sends
    // none of its own.
    void loadProducts(const Value& parameters);

    const std::string& productId() const { return productId_; }
    void setProductId(std::string value) { productId_ = std::move(value); }
    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& price() const { return price_; }
    void setPrice(std::string value) { price_ = std::move(value); }
    const std::string& diyPrice() const { return diyPrice_; }
    void setDiyPrice(std::string value) { diyPrice_ = std::move(value); }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string value) { desc_ = std::move(value); }
    const std::string& image() const { return image_; }
    void setImage(std::string value) { image_ = std::move(value); }
    const std::string& url() const { return url_; }
    void setUrl(std::string value) { url_ = std::move(value); }

private:
    void productsLoaded(const Value& reply);

    std::string productId_;
    std::string title_;
    std::string price_;
    std::string diyPrice_;
    std::string desc_;
    std::string image_;
    std::string url_;
};
