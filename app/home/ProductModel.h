#pragma once

// A banner or a recommended product of the home page (JSON keys in brackets): pid (id), title
// (title), subTitle (sub_title), bgImageUrl (img, its picture), openUrl (img_url, the page a tap
// opens), price (price, shown as it comes). Every field is a text: a number becomes its decimal
// text, a missing key the empty text.

#include "core/base/AppBaseModel.h"

#include <memory>
#include <string>

class ProductModel : public AppBaseModel {
public:
    ProductModel() = default;  // every field empty
    // Anything but a dictionary counts as an empty one.
    static std::shared_ptr<ProductModel> initWithCustomData(const Value& customData);

    const std::string& pid() const { return pid_; }
    void setPid(std::string value) { pid_ = std::move(value); }
    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& subTitle() const { return subTitle_; }
    void setSubTitle(std::string value) { subTitle_ = std::move(value); }
    const std::string& bgImageUrl() const { return bgImageUrl_; }
    void setBgImageUrl(std::string value) { bgImageUrl_ = std::move(value); }
    const std::string& openUrl() const { return openUrl_; }
    void setOpenUrl(std::string value) { openUrl_ = std::move(value); }
    const std::string& price() const { return price_; }
    void setPrice(std::string value) { price_ = std::move(value); }

private:
    std::string pid_;
    std::string title_;
    std::string subTitle_;
    std::string bgImageUrl_;
    std::string openUrl_;
    std::string price_;
};
