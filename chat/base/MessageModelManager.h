#pragma once

// MessageModelManager: builds the view model of a chat row from a messaging-client message
// (modelWithMessage). It reads the logged-in account from the shared messaging client to tell own
// messages from the other side's, turns emoji codes back into faces, reads the concierge agent's
// name and avatar from the message's "weichat" extension, and gives a voice message that has no
// extension yet the stored extension {"isPlayed": false}.
//
// Values of the wrong type in the extension or in a text that is JSON count as absent. No state;
// safe on any thread (the messages it reads and writes guard their own state).

#include "chat/base/MessageModel.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class MessageModelManager {
public:
    // The model of `message`; an empty model for no message.
    static std::shared_ptr<MessageModel> modelWithMessage(const std::shared_ptr<ImMessage>& message);

    // The JSON text read into a value; nil for no text or text that is not JSON.
    Value dictionaryWithJsonString3(const std::string& text) const;
};
