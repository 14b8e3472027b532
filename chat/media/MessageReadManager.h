#pragma once

// MessageReadManager: the chat's shared reader of media messages. This half remembers which voice
// message plays (audioMessageModel) and moves the rows' playing and played marks as voice messages
// start and stop; the played mark is also saved in the message's extension ("isPlayed").
//
// One instance for the process (defaultManager), created once. Main thread only: voice taps and the
// end of a play reach it there.

#include "chat/base/MessageModel.h"

#include <functional>
#include <memory>

class MessageReadManager {
public:
    using UpdateView = std::function<void(std::shared_ptr<MessageModel> previous, std::shared_ptr<MessageModel> current)>;

    static MessageReadManager& defaultManager();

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
};
