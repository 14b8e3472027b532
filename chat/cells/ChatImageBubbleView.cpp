/*
 * Shows a picture message in a bubble sized from the model's picture size, scaled so the longer
 * side is 120 points plus the insets and pointer. setModel cancels any load running for the reused
 * image view, then shows a local picture or starts loading the remote address. A long press keeps
 * the picture shown at that moment and opens a save or cancel alert; the bubble is the alert's
 * delegate, and its button callback saves the kept picture to the album and shows an error overlay
 * if the album fails.
 */
#include "chat/cells/ChatImageBubbleView.h"

#include "core/base/ProgressOverlayAdditions.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/net/RemoteImageLoader.h"

namespace {

constexpr double kPictureSide = 120;
constexpr double kSavePressSeconds = 0.2;
constexpr const char* kSaveFailed = "保存失败";

// The picture's size; an unknown one (a side of 0, or one no picture has) makes both sides 120, so
// the bubble's size is always that of a real picture.
CGSize pictureSize(const std::shared_ptr<MessageModel>& model)
{
    CGSize size = model ? model->size() : CGSize{};
    if (!MessageModel::isPictureSize(size))
        return {kPictureSide, kPictureSide};
    return size;
}

} // namespace

ChatImageBubbleView::ChatImageBubbleView(CGRect frame) : ChatBaseBubbleView(frame)
{
    imageView_ = std::make_shared<UIImageView>();
    addSubview(imageView_);
    // The recogniser belongs to the bubble alone, so it never outlives it.
    saveImagePress_ = std::make_shared<UILongPressGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { tapSaveImageToIphone(recognizer); });
    // A press held 0.2 s counts, so saving starts quickly.
    saveImagePress_->setMinimumPressDuration(kSavePressSeconds);
}

void ChatImageBubbleView::setModel(std::shared_ptr<MessageModel> model)
{
    ChatBaseBubbleView::setModel(std::move(model));
    const auto& shown = this->model();
    if (!shown)
        return;
    // Cancels any load begun for this image view, so a picture for the message the bubble showed
    // before does not land on this one.
    RemoteImageLoader::shared().cancelLoad(imageView_.get());
    // Own messages prefer the full picture and the other side's the thumbnail; either falls back
    // to the full picture, and only when neither exists is the remote address loaded.
    std::shared_ptr<UIImage> picture = shown->isSender() ? shown->image() : shown->thumbnailImage();
    if (!picture)
        picture = shown->image();
    if (picture) {
        imageView_->setImage(picture);
        return;
    }
    RemoteImageLoader::shared().loadImage(imageView_, shown->imageRemoteURL(), UIImage::imageNamed("imageDownloadFail.png"));
}

CGSize ChatImageBubbleView::sizeThatFits(CGSize) const
{
    CGSize size = pictureSize(model());
    // 300 × 150 gives 141 × 76; 100 × 200 gives 81 × 136; a square takes the second branch, 141 ×
    // 136. The 21 is two 8-point insets and the pointer, the 16 the two insets.
    if (size.width > size.height)
        return {kPictureSide + 21, size.height * kPictureSide / size.width + 16};
    return {size.width * kPictureSide / size.height + 21, kPictureSide + 16};
}

double ChatImageBubbleView::heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model)
{
    CGSize size = pictureSize(model);
    // The same height sizeThatFits gives, so the row and the bubble agree.
    return size.width > size.height ? size.height * kPictureSide / size.width + 16 : kPictureSide + 16;
}

void ChatImageBubbleView::layoutSubviews()
{
    ChatBaseBubbleView::layoutSubviews();
    // The picture fills the content frame, whose insets and pointer are the 21 and 16 that
    // sizeThatFits adds.
    imageView_->setFrame(contentFrame());
}

void ChatImageBubbleView::bubbleViewPressed(UITapGestureRecognizer*)
{
    routeEvent(kRouterEventImageBubbleTapEventName);
}

void ChatImageBubbleView::tapSaveImageToIphone(UIGestureRecognizer* recognizer)
{
    // A long press reports its start, then changes and its end; acting only on Began opens one
    // alert per press.
    if (!recognizer || recognizer->state() != UIGestureRecognizerState::Began)
        return;
    pictureToSave_ = imageView_->image();
    auto delegate = std::static_pointer_cast<UIAlertViewDelegate>(sharedAs<ChatImageBubbleView>());
    auto alert = std::make_shared<UIAlertView>("", "", delegate, "", std::vector<std::string>{saveTitle, cancelTitle});
    alert->show();
}

void ChatImageBubbleView::alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    // Taken out first, so the kept picture is dropped on every button, cancel included.
    std::shared_ptr<UIImage> picture = std::move(pictureToSave_);
    // The button is chosen by its title, not its index.
    if (!alertView || alertView->buttonTitleAtIndex(buttonIndex) != saveTitle)
        return;
    // A picture the album could not take is said to be lost, and why, over the window.
    PhotoAlbum::saveImage(picture, [](std::optional<NSError> error) {
        if (!error)
            return;
        std::string reason = error->userInfo[PhotoAlbum::reasonKey].asString();
        // Shows "保存失败", with the album's reason in full-width brackets when it gives one.
        ProgressOverlayAdditions::showError(reason.empty() ? kSaveFailed : std::string(kSaveFailed) + "（" + reason + "）",
                                            nullptr);
    });
}
