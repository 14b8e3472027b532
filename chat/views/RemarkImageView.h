#pragma once

// An avatar tile with a caption across the lower third of the picture.
//
// Ownership: the tile owns its image view, which owns the caption label. Created with
// std::make_shared; main thread only.

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <string>

class RemarkImageView : public UIView {
public:
    explicit RemarkImageView(CGRect frame);

    UILabel& remarkLabel() { return *remarkLabel_; }
    UIImageView& imageView() { return *imageView_; }

    const std::string& remark() const { return remark_; }
    void setRemark(const std::string& remark);
    std::shared_ptr<UIImage> image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);

    // Stored for the owner; the tile itself never reads them.
    long index() const { return index_; }
    void setIndex(long index) { index_ = index; }
    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }

private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> remarkLabel_;
    std::string remark_;
    std::shared_ptr<UIImage> image_;
    long index_ = 0;
    bool editing_ = false;
};
