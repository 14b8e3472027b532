#pragma once

// UISearchDisplayController: a search bar tied to a table of results shown over a screen (the
// contents controller). Each change of the bar's text asks the delegate whether to reload the
// results table, and reloads it unless told not to.
//
// Ownership: the controller keeps the search bar and the results table; the contents controller is
// not owned (it owns this controller); the delegate is held weakly. Main thread only.

#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"

#include <memory>
#include <string>

class UISearchDisplayController;
class UIViewController;

class UISearchDisplayDelegate {
public:
    virtual ~UISearchDisplayDelegate() = default;
    virtual bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController*,
                                                                         const std::string& /*searchString*/)
    {
        return true;
    }
};

class UISearchDisplayController {
public:
    UISearchDisplayController(std::shared_ptr<UISearchBar> searchBar, UIViewController* contentsController);
    virtual ~UISearchDisplayController();
    UISearchDisplayController(const UISearchDisplayController&) = delete;
    UISearchDisplayController& operator=(const UISearchDisplayController&) = delete;

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    UIViewController* contentsController() const { return contentsController_; }
    const std::shared_ptr<UITableView>& searchResultsTableView() const { return resultsTable_; }
    const std::string& searchResultsTitle() const { return searchResultsTitle_; }
    void setSearchResultsTitle(std::string title) { searchResultsTitle_ = std::move(title); }
    void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void searchTextChanged();

    std::shared_ptr<UISearchBar> searchBar_;
    UIViewController* contentsController_;
    std::shared_ptr<UITableView> resultsTable_;
    std::string searchResultsTitle_;
    std::weak_ptr<UISearchDisplayDelegate> delegate_;
};
