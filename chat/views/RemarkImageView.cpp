/*
 * Builds an avatar tile: a rounded picture inset in the frame, with a caption strip across its
 * lower third. The strip is placed inside the picture, so the picture's rounded corners clip it.
 * setRemark stores the text and hands it to the label and image helpers; setImage stores the image
 * and shows it.
 */
#include "chat/views/RemarkImageView.h"

#include "core/base/UIImageViewHeadImage.h"
#include "core/base/UILabelPrase.h"
#include "platform/ui/UIFont.h"

RemarkImageView::RemarkImageView(CGRect frame)
    : UIView(frame)
    , imageView_(std::make_shared<UIImageView>())
    , remarkLabel_(std::make_shared<UILabel>())
{
    double width = frame.size.width;
    double height = frame.size.height;
    // The picture is inset half an edge at each side and a whole edge at the top, and sits flush
    // with the bottom. For a 60x60 frame: edge 10, picture at (5,10), 50x50.
    double edge = height / 6;
    imageView_->setFrame(CGRectMake(edge / 2, edge, width - edge, height - edge));
    imageView_->setClipsToBounds(true);
    imageView_->layer().setCornerRadius(5);
    addSubview(imageView_);

    CGSize picture = imageView_->frame().size;
    // These coordinates are inside the picture. For a 50x50 picture the strip starts at y 33.3 and
    // is 16.7 tall.
    remarkLabel_->setFrame(CGRectMake(0, picture.height * 2 / 3, picture.width, picture.height / 3));
    remarkLabel_->setClipsToBounds(true);
    remarkLabel_->setNumberOfLines(0);
    remarkLabel_->setTextAlignment(NSTextAlignment::Center);
    remarkLabel_->setFont(UIFont::systemFontOfSize(10));
    remarkLabel_->setTextColor(UIColor::whiteColor());
    remarkLabel_->setBackgroundColor(UIColor::colorWithWhite(0.3, 0.5));
    imageView_->addSubview(remarkLabel_);
}

void RemarkImageView::setRemark(const std::string& remark)
{
    remark_ = remark;
    setTextWithUsername(*remarkLabel_, remark);
    imageWithUsername(*imageView_, remark, nullptr);
}

void RemarkImageView::setImage(std::shared_ptr<UIImage> image)
{
    image_ = image;
    imageView_->setImage(std::move(image));
}
