#pragma once

// ChatImageBubbleView: the bubble of a picture message. The picture's longer side is 120 points and
// the other keeps its proportion (a picture of unknown size shows as a 120-point square). Own
// messages show their own picture; the other side's show the thumbnail, else the picture, else the
// remote picture loaded over the "imageDownloadFail.png" placeholder. A tap raises
// "kRouterEventImageBubbleTapEventName".
//
// The bubble can save the picture it shows to the photo album: its press of 0.2 s asks first (an
// alert with "保存图片到手机相册" and "取消"). The press is made with the bubble but put on no view, as the
// app has it: a press on the row shows the chat's menu instead, so only a caller that fires the press
// (`corvel`'s press-picture) reaches the saving.
//
// Ownership and thread as for every bubble; the alert holds the bubble weakly as its delegate.

#include "chat/cells/ChatBaseBubbleView.h"
#include "platform/ui/UIAlertView.h"

inline const std::string kRouterEventImageBubbleTapEventName = "kRouterEventImageBubbleTapEventName";

class ChatImageBubbleView : public ChatBaseBubbleView, public UIAlertViewDelegate {
public:
    static constexpr const char* saveTitle = "保存图片到手机相册";
    static constexpr const char* cancelTitle = "取消";

    explicit ChatImageBubbleView(CGRect frame = {});

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model);
    void bubbleViewPressed(UITapGestureRecognizer* recognizer) override;

    // Saving the picture shown
    const std::shared_ptr<UILongPressGestureRecognizer>& saveImagePress() const { return saveImagePress_; }
    // When the press begins, the alert that offers to save the picture shown now.
    void tapSaveImageToIphone(UIGestureRecognizer* recognizer);
    // UIAlertViewDelegate: the save button puts the picture in the album; its outcome is not shown.
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILongPressGestureRecognizer> saveImagePress_;
    // The picture shown when the press began: the row may show another by the time the user chooses.
    std::shared_ptr<UIImage> pictureToSave_;
};
