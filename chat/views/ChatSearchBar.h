#pragma once

// The chat's search bar: no grey background, and a white rounded search field inset 8 points from
// every edge. Ownership and thread as for every view: created with std::make_shared, main thread only.

#include "platform/ui/UISearchBar.h"

#include <string>

class ChatSearchBar : public UISearchBar {
public:
    explicit ChatSearchBar(CGRect frame);

    // Titles the bar's button (the cancel button while it shows); nothing else changes.
    void setCancelButtonTitle(const std::string& title);
};
