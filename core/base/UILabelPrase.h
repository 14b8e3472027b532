#pragma once

// The display name of a user in chat lists. Names are not resolved from user names yet, so the label
// keeps what it shows. Main thread only.

#include <string>

class UILabel;

void setTextWithUsername(UILabel& label, const std::string& username);
