#pragma once

// The screen that stands for a web page while no page screen is installed in PageOpener: it keeps
// the URL it was made for and shows it as its title, so that a person or a test can see which page
// was meant. Main thread only; made with std::make_shared like every controller.

#include "platform/ui/UIViewController.h"

#include <string>

class PlaceholderPageViewController : public UIViewController {
public:
    explicit PlaceholderPageViewController(std::string pageUrl) : pageUrl_(std::move(pageUrl)) { setTitle(pageUrl_); }

    const std::string& pageUrl() const { return pageUrl_; }

private:
    std::string pageUrl_;
};
