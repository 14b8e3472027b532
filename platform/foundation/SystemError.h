#pragma once

// The system's reason for a failed file operation, in words a person can act on. A full disk (or a
// full quota) is named as such: the system's own words for it ("No space left on device") do not
// say that freeing space is the cure, and a caller that saw only a failed write would blame
// something else.

#include <string>

class SystemError {
public:
    static constexpr const char* diskFull = "the disk is full";

    static bool isDiskFull(int errorNumber);
    // diskFull for a full disk, else the system's text for `errorNumber` (an errno value).
    static std::string reason(int errorNumber);
};
