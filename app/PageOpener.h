#pragma once

// The one road by which the app's screens open a web page: it makes the page screen for a URL. The
// hybrid page screen installs its maker here; until one is installed, the screen made is a
// PlaceholderPageViewController that only keeps the URL.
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
    // Installs the maker of page screens; an empty one puts the placeholder back.
    static void setMaker(Maker maker);

    PageOpener() = delete;
};
