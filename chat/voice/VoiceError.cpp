/*
 * Builds a voice error from the main bundle's localized text for the key.
 */
#include "chat/voice/VoiceError.h"

#include "platform/foundation/Bundle.h"

NSError VoiceError::make(VoiceErrorCode code, const std::string& key)
{
    return NSError{Bundle::mainBundle().localizedStringForKey(key, ""), code, Value()};
}
