#pragma once

// Hears what the chat service reports. Every callback runs on the main thread. Callbacks that a
// listener does not override do nothing, so a listener implements only what it needs.
//
// The chat service holds its listeners weakly: a destroyed listener is never called, and a listener
// removes itself (ImChatService::removeListener) from its destructor if it goes earlier.

#include "platform/im/ImMessage.h"

#include <memory>

class ImChatListener {
public:
    virtual ~ImChatListener() = default;

    // A message from another account arrived.
    virtual void onMessageReceived(const std::shared_ptr<ImMessage>& message) { (void)message; }
};
