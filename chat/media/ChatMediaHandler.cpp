#include "chat/media/ChatMediaHandler.h"

#include "chat/cells/ChatImageBubbleView.h"
#include "chat/cells/ChatLocationBubbleView.h"
#include "chat/cells/ChatVideoBubbleView.h"
#include "chat/media/ChatPhotoPicker.h"
#include "chat/media/LocationViewController.h"
#include "chat/media/MessageReadManager.h"
#include "chat/screen/ChatViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Url.h"
#include "platform/im/ImClient.h"
#include "platform/media/MPMoviePlayerViewController.h"
#include "platform/ui/UINavigationController.h"

namespace {

std::string localized(const char* key)
{
    return Bundle::mainBundle().localizedStringForKey(key, "");
}

ImChatService& chatService()
{
    return ImClient::shared().chatService();
}

std::weak_ptr<ChatViewController> weakScreen(ChatViewController& screen)
{
    return std::static_pointer_cast<ChatViewController>(screen.weak_from_this().lock());
}

// The row's file: the first body's of its message (or of the message a download handed back), else
// the model's own path.
std::string localFileOf(const MessageModel& model, const std::shared_ptr<ImMessage>& message)
{
    if (message) {
        auto body = message->firstBody();
        return body ? body->localFile() : std::string();
    }
    return model.localPath();
}

void acknowledge(ChatViewController& screen, const std::shared_ptr<ImMessage>& message)
{
    if (message && screen.shouldAckMessage(*message, true))
        screen.sendHasReadResponseForMessages({message});
}

// Opens the picture in the row's file in the browser; false, showing nothing, when there is no file
// or it does not decode (a cut or damaged download counts as no file).
bool browseImageFile(ChatViewController& screen, const MessageModel&, const std::string& path)
{
    auto image = path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
    if (!image)
        return false;
    screen.setIsScrollToBottom(false);
    MessageReadManager::defaultManager().showBrowserWithImages({image});
    return true;
}

// The name the file was sent with: the one this device gave it, else, for a file that came from
// elsewhere (which carries no name of its own), the file name its upload carries, the last part of
// its address on the server. Empty when neither says one.
std::string displayNameOf(const MessageModel& model)
{
    const auto& body = model.messageBody();
    if (!body)
        return {};
    if (std::string given = body->displayName(); !given.empty())
        return given;
    std::optional<Url> address = Url::parse(body->remoteUrl());
    if (!address)
        return {};
    const std::string& path = address->path();
    std::string name = Url::percentDecode(path.substr(path.rfind('/') + 1));
    return name.find('/') == std::string::npos ? name : std::string();
}

// The player says itself when a file does not play.
bool playVideoFile(ChatViewController& screen, const MessageModel& model, const std::string& path)
{
    if (path.empty())
        return false;
    ChatMediaHandler::playVideoWithVideoPath(screen, path, displayNameOf(model));
    return true;
}

// What a tap shows while the row's file downloads, what it says when that fails, and what opens the
// file once it is here.
struct AttachmentDownload {
    const char* downloadingKey;
    const char* failedKey;
    // A picture that arrives without a file it can show fails; a movie without one shows nothing.
    bool missingFileFails;
    bool (*open)(ChatViewController& screen, const MessageModel& model, const std::string& path);
};

constexpr AttachmentDownload kPictureDownload{"message.downloadingImage", "message.imageFail", true, browseImageFile};
constexpr AttachmentDownload kMovieDownload{"message.downloadingVideo", "message.videoFail", false, playVideoFile};

void downloadAndOpen(ChatViewController& screen, const std::shared_ptr<MessageModel>& model,
                     const AttachmentDownload& road)
{
    screen.showHudInView(screen.view().get(), localized(road.downloadingKey));
    std::weak_ptr<ChatViewController> weak = weakScreen(screen);
    chatService().downloadAttachmentAsync(model->message(), [weak, model, &road](std::shared_ptr<ImMessage> message,
                                                                                 const ImError* error) {
        auto strong = weak.lock();
        if (!strong)
            return;
        strong->hideHud();
        if (error) {
            strong->showFailureHint(localized(road.failedKey), error->reason);
            return;
        }
        acknowledge(*strong, message ? message : model->message());
        if (!road.open(*strong, *model, localFileOf(*model, message)) && road.missingFileFails)
            strong->showHint(localized(road.failedKey));
    });
}

void fetchThumbnail(ChatViewController& screen, const std::shared_ptr<MessageModel>& model)
{
    std::weak_ptr<ChatViewController> weak = weakScreen(screen);
    std::shared_ptr<ImMessage> message = model->message();
    chatService().downloadThumbnailAsync(message, [weak, message](std::shared_ptr<ImMessage>, const ImError* error) {
        auto strong = weak.lock();
        if (!strong)
            return;
        if (error)
            strong->showFailureHint(localized("message.thumImageFail"), error->reason);
        else
            strong->reloadTableViewDataWithMessage(message);
    });
}

}  // namespace

void ChatMediaHandler::attach(ChatViewController& screen)
{
    std::weak_ptr<ChatViewController> weak = weakScreen(screen);
    if (auto* moreView = dynamic_cast<ChatBarMoreView*>(screen.chatToolBar()->moreView().get()))
        moreView->setDelegate(screen.photoPicker());
    screen.setBubbleTapHandler([weak](const std::string& event, const std::shared_ptr<MessageModel>& model) {
        auto strong = weak.lock();
        if (!strong || !model)
            return;
        if (event == kRouterEventImageBubbleTapEventName)
            chatImageCellBubblePressed(*strong, model);
        else if (event == kRouterEventChatCellVideoTapEventName)
            chatVideoCellPressed(*strong, model);
        else if (event == kRouterEventLocationBubbleTapEventName)
            chatLocationCellBubblePressed(*strong, model);
    });
}

void ChatMediaHandler::chatImageCellBubblePressed(ChatViewController& screen, const std::shared_ptr<MessageModel>& model)
{
    const std::shared_ptr<ImMessageBody>& body = model->messageBody();
    if (!body)
        return;
    bool thumbnailHere = body->thumbnailStatus() == ImDownloadStatus::Succeeded;
    if (body->bodyType() == ImMessageBodyType::Video) {
        if (!thumbnailHere)
            fetchThumbnail(screen, model);
        return;
    }
    if (body->bodyType() != ImMessageBodyType::Image)
        return;
    if (!thumbnailHere) {
        fetchThumbnail(screen, model);
        return;
    }
    if (body->downloadStatus() == ImDownloadStatus::Succeeded) {
        acknowledge(screen, model->message());
        if (browseImageFile(screen, *model, localFileOf(*model, model->message())))
            return;
    }
    downloadAndOpen(screen, model, kPictureDownload);
}

void ChatMediaHandler::chatVideoCellPressed(ChatViewController& screen, const std::shared_ptr<MessageModel>& model)
{
    const std::shared_ptr<ImMessageBody>& body = model->messageBody();
    if (!body)
        return;
    std::string path = localFileOf(*model, model->message());
    if (body->downloadStatus() == ImDownloadStatus::Succeeded && !path.empty()) {
        acknowledge(screen, model->message());
        playVideoWithVideoPath(screen, path, displayNameOf(*model));
        return;
    }
    downloadAndOpen(screen, model, kMovieDownload);
}

void ChatMediaHandler::playVideoWithVideoPath(ChatViewController& screen, const std::string& path,
                                              const std::string& displayName)
{
    screen.setIsScrollToBottom(false);
    auto player = std::make_shared<MPMoviePlayerViewController>(path);
    player->setTitle(displayName);
    player->moviePlayer().setMovieSourceType(MPMovieSourceType::File);
    player->moviePlayer().prepareToPlay();
    screen.presentViewController(player, true);
}

void ChatMediaHandler::chatLocationCellBubblePressed(ChatViewController& screen, const std::shared_ptr<MessageModel>& model)
{
    screen.setIsScrollToBottom(false);
    auto location = LocationViewController::initWithLocation({model->latitude(), model->longitude()});
    if (UINavigationController* navigation = screen.navigationController())
        navigation->pushViewController(location, true);
}
