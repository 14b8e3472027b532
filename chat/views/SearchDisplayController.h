#pragma once

// The chat's search results: a one-section list of `resultsSource` whose rows the owner shapes with
// blocks; without blocks a row is a BaseTableViewCell 50 points tall that cannot be edited.
//
// Ownership: made only through create (the controller is its own table's data source and delegate,
// held weakly, so it must live in a shared_ptr); the contents controller keeps it. Main thread only.

#include "platform/foundation/Value.h"
#include "platform/ui/UISearchDisplayController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SearchDisplayController : public UISearchDisplayController,
                                public UITableViewDataSource,
                                public UITableViewDelegate {
    struct Token {};

public:
    template <typename Result> using RowBlock = std::function<Result(UITableView*, NSIndexPath)>;

    static std::shared_ptr<SearchDisplayController> create(std::shared_ptr<UISearchBar> searchBar,
                                                           UIViewController* contentsController);
    SearchDisplayController(Token, std::shared_ptr<UISearchBar> searchBar, UIViewController* contentsController);

    std::vector<Value> resultsSource;
    int64_t editingStyle = UITableViewCellEditingStyleDelete;
    RowBlock<std::shared_ptr<UITableViewCell>> cellForRowAtIndexPathCompletion;
    RowBlock<bool> canEditRowAtIndexPath;
    RowBlock<double> heightForRowAtIndexPathCompletion;
    RowBlock<void> didSelectRowAtIndexPathCompletion;
    RowBlock<void> didDeselectRowAtIndexPathCompletion;

    // Table
    long numberOfSectionsInTableView(UITableView*) override { return 1; }
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return long(resultsSource.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath indexPath) override;
    double tableViewHeightForRowAtIndexPath(UITableView* table, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) override;
    // Row editing, for the owner's editing mode.
    bool tableViewCanEditRowAtIndexPath(UITableView* table, NSIndexPath indexPath) override;
    int64_t tableViewEditingStyleForRowAtIndexPath(UITableView*, NSIndexPath) override { return editingStyle; }
};
