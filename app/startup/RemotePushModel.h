#pragma once

// A push payload as the push service delivers it (also the launch push kept under
// "lastRemotePush"): {"aps": {"alert": text}, "title", "type", "url", "aid", "atitle", "atag"}.
// Anything that is not a dictionary reads as an empty one, and so does an "aps" that is not one;
// values are read with the typed getters, so a number arrives as its decimal text.
//
// Lives in a shared_ptr like every record. Main thread only.

#include "core/base/AppBaseModel.h"

#include <cstdint>
#include <memory>
#include <string>

class RemotePushModel : public AppBaseModel {
public:
    static constexpr int32_t otherType = 2;
    static constexpr int32_t articleType = 3;  // the payload's "type" is "4"

    RemotePushModel() = default;
    static std::shared_ptr<RemotePushModel> initWithDictionary(const Value& payload);

    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& content() const { return content_; }
    void setContent(std::string value) { content_ = std::move(value); }
    int32_t type() const { return type_; }
    void setType(int32_t value) { type_ = value; }
    const std::string& url() const { return url_; }
    void setUrl(std::string value) { url_ = std::move(value); }
    const std::string& articleId() const { return articleId_; }
    void setArticleId(std::string value) { articleId_ = std::move(value); }
    const std::string& articleTitle() const { return articleTitle_; }
    void setArticleTitle(std::string value) { articleTitle_ = std::move(value); }
    const std::string& articleTag() const { return articleTag_; }
    void setArticleTag(std::string value) { articleTag_ = std::move(value); }

private:
    std::string title_;
    std::string content_;
    int32_t type_ = otherType;
    std::string url_;
    std::string articleId_;
    std::string articleTitle_;
    std::string articleTag_;
};
