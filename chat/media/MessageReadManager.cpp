#include "chat/media/MessageReadManager.h"

#include "chat/voice/ChatDeviceManager.h"

MessageReadManager& MessageReadManager::defaultManager()
{
    static MessageReadManager* manager = new MessageReadManager();
    return *manager;
}

bool MessageReadManager::prepareMessageAudioModel(const std::shared_ptr<MessageModel>& model, const UpdateView& completion)
{
    if (!model || model->type() != ImMessageBodyType::Voice)
        return false;
    std::shared_ptr<MessageModel> previous = audioMessageModel_;
    std::shared_ptr<MessageModel> current;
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
    model.setIsPlayed(true);
    const auto& message = model.message();
    if (!message)
        return;
    Value extension = message->extension();
    if (!extension.isDictionary())
        return;
    const Value& played = extension["isPlayed"];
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
    std::shared_ptr<MessageModel> stopped = audioMessageModel_->isPlaying() ? audioMessageModel_ : nullptr;
    audioMessageModel_->setIsPlaying(false);
    audioMessageModel_.reset();
    return stopped;
}
