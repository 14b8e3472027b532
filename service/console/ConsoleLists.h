#pragma once

// ConsoleLists: the console's way to the chat's choice list and search list, which no screen of the
// app opens. Each opens on the tab shown, over a small screen of the console's own that stands for
// the screen that would use the list and shows what the person chose: the choice list (names in
// sections A to Z and #, the index beside them, rows marked after "choose" and confirmed with
// "down"), and the search list (a search bar over the results: the names holding what was typed).
//
// Class operations only; main thread.

#include <string>

class ConsoleLists {
public:
    // What went wrong, or empty once the list shows. `names` are separated by spaces; none: a sample.
    static std::string openChoiceList(const std::string& names);
    static std::string openSearchList(const std::string& names);

    ConsoleLists() = delete;

private:
    // The stand-ins for the screens that would use the lists (ConsoleLists.cpp).
    class ListHost;
    class ChoiceListHost;
    class SearchListHost;
};
