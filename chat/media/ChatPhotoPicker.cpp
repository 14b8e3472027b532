/*
 * Carries the more panel's actions and the image picker's answers to the chat screen, which is
 * held weakly; each action and answer locks it first and does nothing once it is gone. Picture
 * actions open one lazily made picker over the screen, picked media become sent messages, the
 * location action pushes the map screen, and call actions post a notification. Opening the picker
 * marks the screen invisible, and finishing or cancelling marks it visible again, so these calls
 * come in pairs.
 */
#include "chat/media/ChatPhotoPicker.h"

#include "chat/media/LocationViewController.h"
#include "chat/media/Mp4Conversion.h"
#include "chat/screen/ChatSendHelper.h"
#include "chat/screen/ChatViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UINavigationController.h"

#include <filesystem>

const std::shared_ptr<UIImagePickerController>& ChatPhotoPicker::imagePicker()
{
    // The picker is made once and reused. shared_from_this requires that this object is already
    // owned by a shared_ptr before its first use.
    if (!imagePicker_) {
        imagePicker_ = std::make_shared<UIImagePickerController>();
        imagePicker_->setDelegate(std::weak_ptr<UIImagePickerControllerDelegate>(shared_from_this()));
        imagePicker_->setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
    }
    return imagePicker_;
}

void ChatPhotoPicker::openPicker(UIImagePickerControllerSourceType source, std::vector<std::string> mediaTypes)
{
    auto screen = screen_.lock();
    if (!screen)
        return;
    // The keyboard is put away before the picker covers the screen.
    screen->keyBoardHidden();
    imagePicker()->setSourceType(source);
    imagePicker()->setMediaTypes(std::move(mediaTypes));
    screen->presentViewController(imagePicker(), true);
    screen->setIsInvisible(true);
}

void ChatPhotoPicker::moreViewPhotoAction(ChatBarMoreView*)
{
    openPicker(UIImagePickerControllerSourceType::PhotoLibrary, {kUTTypeImage});
}

void ChatPhotoPicker::moreViewTakePicAction(ChatBarMoreView*)
{
    openPicker(UIImagePickerControllerSourceType::Camera, {kUTTypeImage, kUTTypeMovie});
}

void ChatPhotoPicker::imagePickerController(UIImagePickerController& picker, const UIImagePickerInfo& info)
{
    auto screen = screen_.lock();
    if (!screen)
        return;
    if (info.mediaType == kUTTypeMovie) {
        picker.dismissViewControllerAnimated(true);
        // The picked file is removed whether or not the conversion worked, so after this point
        // only the MP4 can be sent.
        std::optional<std::string> mp4 = Mp4Conversion::convert2Mp4(info.mediaURL);
        std::error_code ignored;
        std::filesystem::remove(info.mediaURL, ignored);
        // A movie that could not be converted is not sent: a message without its file would only fail.
        if (mp4 && std::filesystem::exists(*mp4, ignored)) {
            ImVideoContent video(*mp4, "video.mp4");
            auto message = ChatSendHelper::sendVideo(video, screen->conversation()->peer(), screen->messageType(),
                                                     false, screen->ext());
            screen->addMessage(message);
            ChatSendHelper::removeWorkingCopy(*mp4, message);
        } else {
            // What a cancelled export had written is no movie.
            if (mp4)
                std::filesystem::remove(*mp4, ignored);
            screen->showHint(Bundle::mainBundle().localizedStringForKey("message.videoConvertFail", ""));
        }
    } else {
        // The image is read before dismissing. A null image sends nothing but still restores
        // visibility further down.
        std::shared_ptr<UIImage> image = info.originalImage;
        picker.dismissViewControllerAnimated(true);
        if (image)
            screen->sendImageMessage(image);
    }
    // This is reached on every path once the screen is locked, including a failed conversion.
    screen->setIsInvisible(false);
}

void ChatPhotoPicker::imagePickerControllerDidCancel(UIImagePickerController&)
{
    auto screen = screen_.lock();
    if (!screen)
        return;
    imagePicker()->dismissViewControllerAnimated(true);
    screen->setIsInvisible(false);
}

void ChatPhotoPicker::moreViewLocationAction(ChatBarMoreView*)
{
    auto screen = screen_.lock();
    if (!screen)
        return;
    screen->keyBoardHidden();
    auto location = LocationViewController::initWithNibName();
    // The map screen answers through sendLocationLatitude below, and it also holds this object
    // weakly.
    location->setDelegate(std::weak_ptr<LocationViewDelegate>(shared_from_this()));
    if (UINavigationController* navigation = screen->navigationController())
        navigation->pushViewController(location, true);
}

void ChatPhotoPicker::moreViewAudioCallAction(ChatBarMoreView*)
{
    // Type 0 asks for an audio call and type 1 for a video call, carried in the notification's
    // "type" entry.
    postCall(0);
}

void ChatPhotoPicker::moreViewVideoCallAction(ChatBarMoreView*)
{
    postCall(1);
}

void ChatPhotoPicker::postCall(int type)
{
    auto screen = screen_.lock();
    if (!screen)
        return;
    screen->keyBoardHidden();
    // The call is not placed here: the chatter and type are only posted for observers of
    // "callOutWithChatter".
    NotificationCenter::defaultCenter().postObject(
        "callOutWithChatter", Value::dictionary({{"chatter", screen->chatter()}, {"type", type}}));
}

void ChatPhotoPicker::sendLocationLatitude(double latitude, double longitude, const std::string& address)
{
    auto screen = screen_.lock();
    if (!screen)
        return;
    // Unlike the video path, which passes the screen's ext, the location is sent with an empty
    // Value.
    screen->addMessage(ChatSendHelper::sendLocationLatitude(latitude, longitude, address, screen->conversation()->peer(),
                                                            screen->messageType(), false, Value()));
}
