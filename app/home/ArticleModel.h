#pragma once

// An article of the home page (JSON keys in brackets): aid (id), title (title), desc (desc), imageUrl
// (img), openUrl (url), and layoutType (layout): the cell it is shown in, 1 the normal article cell,
// 2 the large one. The texts follow the getter's rule (a number becomes its decimal text, a missing
// key the empty text); "layout" is read as text the same way: "1" (also the number 1) gives 1, any
// other text gives 2, and a missing key counts as "1".

#include "core/base/AppBaseModel.h"

#include <cstdint>
#include <memory>
#include <string>

class ArticleModel : public AppBaseModel {
public:
    static constexpr int32_t normalLayout = 1;
    static constexpr int32_t largeLayout = 2;

    ArticleModel() = default;  // empty texts, layoutType 1
    // Anything but a dictionary counts as an empty one.
    static std::shared_ptr<ArticleModel> initWithCustomData(const Value& customData);

    const std::string& aid() const { return aid_; }
    void setAid(std::string value) { aid_ = std::move(value); }
    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string value) { desc_ = std::move(value); }
    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::string value) { imageUrl_ = std::move(value); }
    const std::string& openUrl() const { return openUrl_; }
    void setOpenUrl(std::string value) { openUrl_ = std::move(value); }
    int32_t layoutType() const { return layoutType_; }
    void setLayoutType(int32_t value) { layoutType_ = value; }

private:
    std::string aid_;
    std::string title_;
    std::string desc_;
    std::string imageUrl_;
    std::string openUrl_;
    int32_t layoutType_ = normalLayout;
};
