/*
 * Gives an error's readable message, preferring user info over domain and code.
 */
#include "platform/foundation/NSError.h"

std::string NSError::localizedDescription() const
{
    const Value& text = userInfo["NSLocalizedDescription"];
    if (text.isString())
        return text.asString();
    return domain + " error " + std::to_string(code);
}
