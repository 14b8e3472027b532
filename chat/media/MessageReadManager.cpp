/*
 * Serves as the process-wide reader of media messages. For pictures, showBrowserWithImages turns
 * the elements into browser items in photos_; the lazily made browser reads them back through
 * numberOfItems and itemAt, with this object as its weakly held source. For voice,
 * audioMessageModel_ holds the model that plays; prepareMessageAudioModel toggles it and moves the
 * playing marks, and stopMessageAudioModel clears it.
 */
#include "chat/media/MessageReadManager.h"

#include "chat/voice/ChatDeviceManager.h"
#include "platform/ui/UIWindow.h"

MessageReadManager& MessageReadManager::defaultManager()
{
    // Shared, so that the browser can hold its source weakly; never released.
    static std::shared_ptr<MessageReadManager>* manager = [] {
        // The constructor is private, so make_shared cannot reach it; new is called from inside
        // this member instead.
        auto* made = new std::shared_ptr<MessageReadManager>(new MessageReadManager());
        (*made)->weakSelf_ = *made;
        return made;
    }();
    return **manager;
}

// Pictures

void MessageReadManager::showBrowserWithImages(const std::vector<BrowserElement>& images)
{
    if (!images.empty()) {
        std::vector<std::shared_ptr<PhotoBrowserItem>> items;
        for (const BrowserElement& element : images) {
            // A null picture and a monostate are skipped. [picture, monostate, address] gives two
            // photos, and a list holding only monostates empties photos_.
            if (const auto* image = std::get_if<std::shared_ptr<UIImage>>(&element); image && *image)
                items.push_back(PhotoBrowserItem::fromImage(*image));
            else if (const auto* url = std::get_if<Url>(&element))
                items.push_back(PhotoBrowserItem::fromUrl(url->absoluteString()));
        }
        photos_ = std::move(items);
    }
    UIWindow* window = keyWindow();
    std::shared_ptr<UIViewController> root = window ? window->rootViewController() : nullptr;
    // With no key window or root screen, nothing is presented, but photos_ has already been
    // replaced.
    if (root)
        root->presentViewController(photoNavigationController(), true);
}

std::shared_ptr<PhotoBrowser> MessageReadManager::photoBrowser()
{
    if (!photoBrowser_) {
        photoBrowser_ = std::make_shared<PhotoBrowser>(weakSelf_);
        photoBrowser_->displayActionButton = true;
        photoBrowser_->displayNavArrows = true;
        photoBrowser_->displaySelectionButtons = false;
        photoBrowser_->alwaysShowControls = false;
        photoBrowser_->wantsFullScreenLayout = true;
        photoBrowser_->zoomPhotosToFill = true;
        photoBrowser_->enableGrid = false;
        photoBrowser_->startOnGrid = false;
        // Set only when the browser is made, not on later presentations.
        photoBrowser_->setCurrentPhotoIndex(0);
    }
    return photoBrowser_;
}

std::shared_ptr<UINavigationController> MessageReadManager::photoNavigationController()
{
    if (!photoNavigationController_) {
        photoNavigationController_ = std::make_shared<UINavigationController>(photoBrowser());
        photoNavigationController_->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    }
    // Runs on every call, including the first, so the browser reads photos_ as it now stands.
    photoBrowser()->reload();
    return photoNavigationController_;
}

UIWindow* MessageReadManager::keyWindow()
{
    // Kept as the phone keeps it, but not past its life: a window that is gone is read again.
    std::shared_ptr<UIWindow> kept = keyWindow_.lock();
    if (!kept) {
        if (UIWindow* current = UIWindow::keyWindow()) {
            // If the window is not owned by a shared_ptr, the lock gives null, nothing is kept,
            // and null is returned until a later call finds one.
            kept = std::static_pointer_cast<UIWindow>(current->weak_from_this().lock());
            keyWindow_ = kept;
        }
    }
    return kept.get();
}

size_t MessageReadManager::numberOfItems(PhotoBrowser&)
{
    return photos_.size();
}

std::shared_ptr<PhotoBrowserItem> MessageReadManager::itemAt(PhotoBrowser&, size_t index)
{
    // An index past the end gives null instead of reading out of range.
    return index < photos_.size() ? photos_[index] : nullptr;
}

bool MessageReadManager::prepareMessageAudioModel(const std::shared_ptr<MessageModel>& model, const UpdateView& completion)
{
    if (!model || model->type() != ImMessageBodyType::Voice)
        return false;
    std::shared_ptr<MessageModel> previous = audioMessageModel_;
    std::shared_ptr<MessageModel> current;
    // Example: A plays and B is tapped, so A is unmarked, B plays, completion(A, B) runs and the
    // result is true. Tapping B again stops the device, calls completion(B, null) and returns
    // false.
    audioMessageModel_ = model;
    bool starts = false;
    if (model->isPlaying()) {
        model->setIsPlaying(false);
        audioMessageModel_.reset();
        ChatDeviceManager::sharedInstance().stopPlaying();
    } else {
        model->setIsPlaying(true);
        if (previous && previous != model)
            previous->setIsPlaying(false);
        if (!model->isPlayed())
            markPlayed(*model);
        current = model;
        starts = true;
    }
    if (completion)
        completion(previous, current);
    return starts;
}

void MessageReadManager::markPlayed(MessageModel& model)
{
    // The in-memory mark is set even when there is no message or its extension is not a
    // dictionary.
    model.setIsPlayed(true);
    const auto& message = model.message();
    if (!message)
        return;
    Value extension = message->extension();
    if (!extension.isDictionary())
        return;
    const Value& played = extension["isPlayed"];
    // An extension already marked true is not written again, so the save runs at most once per
    // message.
    if (played.isBoolean() && played.asBool())
        return;
    extension.mutableDictionary()["isPlayed"] = true;
    message->setExtension(extension);
    message->saveExtension();
}

std::shared_ptr<MessageModel> MessageReadManager::stopMessageAudioModel()
{
    if (!audioMessageModel_ || audioMessageModel_->type() != ImMessageBodyType::Voice)
        return nullptr;
    // Always clears the model, but returns it only if it was still marked playing; a model already
    // stopped gives null.
    std::shared_ptr<MessageModel> stopped = audioMessageModel_->isPlaying() ? audioMessageModel_ : nullptr;
    audioMessageModel_->setIsPlaying(false);
    audioMessageModel_.reset();
    return stopped;
}
