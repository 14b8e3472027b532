#pragma once

// The tab "我的": the user centre page. Its first page stays in the tab; every link the page follows
// opens in a new page screen pushed over the tab, and when that screen's page logs in or out, the
// screen closes and the user centre loads again; so it does when the user centre itself logs out.
// The tab shell calls reloadPage whenever the tab is selected; a log-in or log-out on any page
// reloads it at once.
//
// Every load, the first included, signs the user centre's address afresh, so that it carries the
// ticket of the user logged in then (none after a log-out).
//
// Main thread, ownership as for WebViewController.

#include "web/WebViewController.h"

class MyViewController : public WebViewController {
public:
    MyViewController();

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    void openNewPageWithUrl(const std::string& address) override;
    // Loads the user centre again, unless its first page is still to come or a load is under way.
    void reloadPage();

protected:
    void didLogout() override;
    void followUserChange() override;

private:
    void reloadUserCentre();
};
