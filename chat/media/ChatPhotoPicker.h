#pragma once

// The chat screen's roads through the more panel and the image picker: the photo button opens the
// photo library (pictures), the camera button the camera (pictures and movies); a picked picture is
// sent as it is, a picked movie as an MP4 named "video.mp4" (the picked file itself is deleted);
// cancelling sends nothing; the MP4 goes too once the message holds its own copy. The panel's
// location and call actions, which no button shows, are here
// too, with the location screen's answer.
//
// Ownership: made and kept by the chat screen for its life; it owns the screen's one image picker and
// holds the screen weakly. Main thread only.

#include "chat/input/ChatBarMoreView.h"
#include "chat/media/LocationViewDelegate.h"
#include "platform/im/ImMessage.h"
#include "platform/media/UIImagePickerController.h"

#include <memory>

class ChatViewController;

class ChatPhotoPicker : public ChatBarMoreViewDelegate,
                        public UIImagePickerControllerDelegate,
                        public LocationViewDelegate,
                        public std::enable_shared_from_this<ChatPhotoPicker> {
public:
    explicit ChatPhotoPicker(std::weak_ptr<ChatViewController> screen) : screen_(std::move(screen)) {}
    ChatPhotoPicker(const ChatPhotoPicker&) = delete;
    ChatPhotoPicker& operator=(const ChatPhotoPicker&) = delete;

    // The screen's picker, made on first use.
    const std::shared_ptr<UIImagePickerController>& imagePicker();
    bool hasImagePicker() const { return imagePicker_ != nullptr; }

    // ChatBarMoreViewDelegate
    void moreViewTakePicAction(ChatBarMoreView* moreView) override;
    void moreViewPhotoAction(ChatBarMoreView* moreView) override;
    void moreViewLocationAction(ChatBarMoreView* moreView) override;
    void moreViewAudioCallAction(ChatBarMoreView* moreView) override;
    void moreViewVideoCallAction(ChatBarMoreView* moreView) override;
    // UIImagePickerControllerDelegate
    void imagePickerController(UIImagePickerController& picker, const UIImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    // LocationViewDelegate
    void sendLocationLatitude(double latitude, double longitude, const std::string& address) override;

private:
    void openPicker(UIImagePickerControllerSourceType source, std::vector<std::string> mediaTypes);
    void postCall(int type);

    std::weak_ptr<ChatViewController> screen_;
    std::shared_ptr<UIImagePickerController> imagePicker_;
};
