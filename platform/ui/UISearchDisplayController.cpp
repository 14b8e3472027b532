/*
 * Subscribes to the search field's editing changes on construction and unsubscribes on
 * destruction, both keyed by this controller. Each change reloads the results table unless a live
 * delegate refuses it for the bar's current text.
 */
#include "platform/ui/UISearchDisplayController.h"

UISearchDisplayController::UISearchDisplayController(std::shared_ptr<UISearchBar> searchBar,
                                                     UIViewController* contentsController)
    : searchBar_(std::move(searchBar))
    , contentsController_(contentsController)
    , resultsTable_(std::make_shared<UITableView>(CGRect{}, UITableViewStyle::Plain))
{
    // A bar whose field is already removed gets no subscription, so text changes never reach this
    // controller.
    if (UITextField* field = searchBar_->searchField())
        field->addTarget(this, [this](UIControl*) { searchTextChanged(); }, UIControlEventEditingChanged);
}

void UISearchDisplayController::searchTextChanged()
{
    auto delegate = delegate_.lock();
    // With no delegate, or one that has gone away, the table always reloads.
    if (delegate && !delegate->searchDisplayControllerShouldReloadTableForSearchString(this, searchBar_->text()))
        return;
    resultsTable_->reloadData();
}

// The bar may outlive this controller in a view tree: its field must not call back into it.
UISearchDisplayController::~UISearchDisplayController()
{
    if (UITextField* field = searchBar_->searchField())
        field->removeTarget(this, UIControlEventEditingChanged);
}
