/*
 * Turns an errno value into readable text, naming a full disk or an exceeded quota as a full disk.
 */
#include "platform/foundation/SystemError.h"

#include <cerrno>
#include <cstring>

bool SystemError::isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

std::string SystemError::reason(int errorNumber)
{
    if (isDiskFull(errorNumber))
        return diskFull;
    return std::strerror(errorNumber);
}
