#pragma once

// Hears call events of the messaging client, on the main thread. Held weakly by the chat service.

#include "platform/im/ImCall.h"
#include "platform/im/ImError.h"

class ImCallListener {
public:
    virtual ~ImCallListener() = default;

    // A call changed state; `reason` 0 means the change was not caused by an error or a hang-up.
    virtual void onCallStatus(const ImCall& call, int reason, const ImError* error)
    {
        (void)call, (void)reason, (void)error;
    }
};
