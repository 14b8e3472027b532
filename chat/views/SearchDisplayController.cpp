/*
 * Runs the search results list. create makes the controller its own table's data source and
 * delegate, and passes the shared pointer to do it, which a constructor cannot do. Each table
 * callback uses the owner's block when one is set. Otherwise it falls back to a default: a reused
 * or new ContactListCell, 50 points tall, nothing on tap, and no editing.
 */
#include "chat/views/SearchDisplayController.h"

#include "core/base/BaseTableViewCell.h"
#include "platform/foundation/Bundle.h"

std::shared_ptr<SearchDisplayController> SearchDisplayController::create(std::shared_ptr<UISearchBar> searchBar,
                                                                         UIViewController* contentsController)
{
    // Token is private, so outside code cannot build the controller without the wiring that
    // follows.
    auto controller = std::make_shared<SearchDisplayController>(Token{}, std::move(searchBar), contentsController);
    controller->searchResultsTableView()->setDataSource(controller);
    controller->searchResultsTableView()->setDelegate(controller);
    return controller;
}

SearchDisplayController::SearchDisplayController(Token, std::shared_ptr<UISearchBar> searchBar,
                                                 UIViewController* contentsController)
    : UISearchDisplayController(std::move(searchBar), contentsController)
{
    setSearchResultsTitle(Bundle::mainBundle().localizedStringForKey("searchResults", "searchResults"));
}

std::shared_ptr<UITableViewCell> SearchDisplayController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                         NSIndexPath indexPath)
{
    // When the block is set, it decides the whole cell and the reuse queue is not consulted.
    if (cellForRowAtIndexPathCompletion)
        return cellForRowAtIndexPathCompletion(table, indexPath);
    // A new cell is made only when no queued cell with this identifier is available.
    if (auto cell = table->dequeueReusableCellWithIdentifier("ContactListCell"))
        return cell;
    return std::make_shared<BaseTableViewCell>(UITableViewCellStyle::Default, "ContactListCell");
}

double SearchDisplayController::tableViewHeightForRowAtIndexPath(UITableView* table, NSIndexPath indexPath)
{
    return heightForRowAtIndexPathCompletion ? heightForRowAtIndexPathCompletion(table, indexPath) : 50;
}

void SearchDisplayController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath)
{
    // Without a block, a tap changes nothing beyond the table's own selection.
    if (didSelectRowAtIndexPathCompletion)
        didSelectRowAtIndexPathCompletion(table, indexPath);
}

void SearchDisplayController::tableViewDidDeselectRowAtIndexPath(UITableView* table, NSIndexPath indexPath)
{
    if (didDeselectRowAtIndexPathCompletion)
        didDeselectRowAtIndexPathCompletion(table, indexPath);
}

bool SearchDisplayController::tableViewCanEditRowAtIndexPath(UITableView* table, NSIndexPath indexPath)
{
    // Without a block no row is editable, so editingStyle only matters once the block allows a
    // row.
    return canEditRowAtIndexPath ? canEditRowAtIndexPath(table, indexPath) : false;
}
