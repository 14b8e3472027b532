#pragma once

// A navigation controller whose own navigation item carries a fixed 35-point button at the right.
// Ownership and thread as for every screen: created with std::make_shared, main thread only.

#include "platform/ui/UINavigationController.h"

class ChatNavigationController : public UINavigationController {
public:
    explicit ChatNavigationController(std::shared_ptr<UIViewController> rootViewController);

    void viewDidLoad() override;
};
