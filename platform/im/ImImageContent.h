#pragma once

#include "platform/im/ImImageOptions.h"
#include "platform/im/ImMessageContent.h"
#include "platform/ui/UIImage.h"

#include <memory>
#include <string>

// An image to send (the picture, the name its file gets, how to encode it), or, as a body's content
// object, an image that was sent or received (then `localFile` names its file, when it has one).
class ImImageContent : public ImMessageContent {
public:
    ImImageContent(std::shared_ptr<UIImage> image, std::string displayName,
                   std::shared_ptr<const ImImageOptions> options = nullptr)
        : image_(std::move(image)), displayName_(std::move(displayName)), options_(std::move(options))
    {
    }
    ImMessageBodyType bodyType() const override { return ImMessageBodyType::Image; }

    const std::shared_ptr<UIImage>& image() const { return image_; }  // may be null
    const std::string& displayName() const { return displayName_; }
    const std::shared_ptr<const ImImageOptions>& options() const { return options_; }  // may be null
    const std::string& localFile() const { return localFile_; }
    void setLocalFile(std::string path) { localFile_ = std::move(path); }

private:
    std::shared_ptr<UIImage> image_;
    std::string displayName_;
    std::shared_ptr<const ImImageOptions> options_;
    std::string localFile_;
};
