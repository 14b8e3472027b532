#pragma once

// The one road by which the app's screens open a web page: it makes the page screen (a
// WebViewController) for a URL. Tests may install a maker of other screens in its place.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>

class UIViewController;

class PageOpener {
public:
    using Maker = std::function<std::shared_ptr<UIViewController>(const std::string& pageUrl)>;

    // A new page screen that will show `pageUrl`.
    static std::shared_ptr<UIViewController> pageScreenForUrl(const std::string& pageUrl);
    // Installs the maker of page screens; an empty one puts the page screen back.
    static void setMaker(Maker maker);

    PageOpener() = delete;
};
