#pragma once

// What a page shares: the title and description of the shared item, the link that is shared
// (openUrl; nothing is shared while it is empty), the address of its thumbnail picture (imageUrl) and
// the link that the copy-link button puts on the pasteboard (linkUrl). Every field starts empty.
//
// Held by the screen that shows the page (AppBaseViewController::shareInfo). Main thread only.

#include "core/base/AppBaseModel.h"

#include <string>

class ShareInfoModel : public AppBaseModel {
public:
    ShareInfoModel() = default;

    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string value) { desc_ = std::move(value); }
    const std::string& openUrl() const { return openUrl_; }
    void setOpenUrl(std::string value) { openUrl_ = std::move(value); }
    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::string value) { imageUrl_ = std::move(value); }
    const std::string& linkUrl() const { return linkUrl_; }
    void setLinkUrl(std::string value) { linkUrl_ = std::move(value); }

private:
    std::string title_;
    std::string desc_;
    std::string openUrl_;
    std::string imageUrl_;
    std::string linkUrl_;
};
