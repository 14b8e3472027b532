#pragma once

// Why the push service could not give this device a token (no network, no entitlement, ...).

#include <string>

struct PushRegistrationError {
    int code = 0;
    std::string description;
    bool operator==(const PushRegistrationError&) const = default;
};
