#pragma once

// The errors of the voice layer: each an NSError whose domain is the localized text of its key and
// whose code is one of these numbers; no user info.

#include "platform/foundation/NSError.h"

#include <string>

enum VoiceErrorCode : long {
    VoiceErrorRecordTooShort = -100,
    VoiceErrorConversionFailed = -101,
    VoiceErrorRecordStopping = -102,
    VoiceErrorRecordNotBegun = -103,
    VoiceErrorFileNotFound = 1010,
    VoiceErrorInitFailed = 1036,
    VoiceErrorPlayFailed = 1038,
};

class VoiceError {
public:
    VoiceError() = delete;

    // The error of `code` with the text of `key` ("error.notFound") as its domain.
    static NSError make(VoiceErrorCode code, const std::string& key);
};
