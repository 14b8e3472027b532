#pragma once

// MessageReadManager: the chat's shared reader of media messages. It shows pictures in the photo
// browser (showBrowserWithImages), being the browser's source of photos; and it remembers which voice
// message plays (audioMessageModel) and moves the rows' playing and played marks as voice messages
// start and stop; the played mark is also saved in the message's extension ("isPlayed").
//
// One instance for the process (defaultManager), created once; it keeps its browser and the
// navigation controller around it for every later picture. Main thread only: taps and the end of a
// play reach it there.

#include "chat/base/MessageModel.h"
#include "platform/foundation/Url.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/PhotoBrowserSource.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class UIWindow;

class MessageReadManager : public PhotoBrowserSource {
public:
    using UpdateView = std::function<void(std::shared_ptr<MessageModel> previous, std::shared_ptr<MessageModel> current)>;
    // What showBrowserWithImages takes: a picture, the address of one, or anything else (no photo).
    using BrowserElement = std::variant<std::monostate, std::shared_ptr<UIImage>, Url>;

    static MessageReadManager& defaultManager();

    // Pictures
    // Presents the browser from the key window's root screen, on the elements' photos in order; an
    // empty list keeps the photos of the call before.
    void showBrowserWithImages(const std::vector<BrowserElement>& images);
    // The browser and its navigation controller, made on first use; asking for the navigation
    // controller also has the browser ask for its photos again.
    std::shared_ptr<PhotoBrowser> photoBrowser();
    std::shared_ptr<UINavigationController> photoNavigationController();
    std::vector<std::shared_ptr<PhotoBrowserItem>>& photos() { return photos_; }
    // The application's key window, read at first use and kept while it lives.
    UIWindow* keyWindow();
    // PhotoBrowserSource
    size_t numberOfItems(PhotoBrowser& browser) override;
    std::shared_ptr<PhotoBrowserItem> itemAt(PhotoBrowser& browser, size_t index) override;

    // The voice message that plays, or none.
    const std::shared_ptr<MessageModel>& audioMessageModel() const { return audioMessageModel_; }

    // A tap on the voice row of `model`: stops it when it plays (and the voice device with it),
    // otherwise marks it playing (and played, saved in its message) in place of the one before.
    // True when a play should start. `completion` gets the models whose rows changed: the one played
    // before and the one that plays now. Other kinds of row answer false and call nothing.
    bool prepareMessageAudioModel(const std::shared_ptr<MessageModel>& model, const UpdateView& completion);
    // Ends the play of the voice message: the model that was still playing, or none.
    std::shared_ptr<MessageModel> stopMessageAudioModel();

    MessageReadManager(const MessageReadManager&) = delete;
    MessageReadManager& operator=(const MessageReadManager&) = delete;

private:
    MessageReadManager() = default;
    static void markPlayed(MessageModel& model);

    std::shared_ptr<MessageModel> audioMessageModel_;
    std::weak_ptr<MessageReadManager> weakSelf_;
    std::shared_ptr<PhotoBrowser> photoBrowser_;
    std::shared_ptr<UINavigationController> photoNavigationController_;
    std::vector<std::shared_ptr<PhotoBrowserItem>> photos_;
    std::weak_ptr<UIWindow> keyWindow_;
};
