#pragma once

// An error as the phone's system frameworks report one: a domain, a code and a user info.

#include "platform/foundation/Value.h"

#include <string>

struct NSError {
    std::string domain;
    long code = 0;
    Value userInfo;  // a dictionary or nil

    // The user info's "NSLocalizedDescription", else "<domain> error <code>".
    std::string localizedDescription() const;
};
