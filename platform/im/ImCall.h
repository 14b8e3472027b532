#pragma once

#include <string>

// A voice or video call as call events describe it. The client places no calls; the type exists so
// that call listeners have something to be told about.
struct ImCall {
    std::string id;
    std::string peer;
    bool operator==(const ImCall&) const = default;
};
