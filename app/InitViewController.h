#pragma once

// The start screen, the first screen in the window. It shows no navigation bar and no back button.
//
// So far it is only that bare screen: the welcome pages, the launch image, the daily online check and
// the change to the tab shell are built on top of it.
//
// Ownership and thread as for every controller.

#include "app/AppBaseViewController.h"

class InitViewController : public AppBaseViewController {
public:
    InitViewController();
};
