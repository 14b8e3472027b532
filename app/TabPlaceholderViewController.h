#pragma once

// A plain screen that holds a tab's place until the tab's own screen exists: a white view and the
// tab's title. It counts the reloads it is asked for, as the user-centre page would reload.
// Ownership and thread as for every controller.

#include "platform/ui/UIViewController.h"

#include <memory>
#include <string>

class TabPlaceholderViewController : public UIViewController {
public:
    static std::shared_ptr<TabPlaceholderViewController> withTitle(const std::string& title);

    void viewDidLoad() override;

    void reloadPage() { ++reloadCount_; }
    int reloadCount() const { return reloadCount_; }

private:
    int reloadCount_ = 0;
};
