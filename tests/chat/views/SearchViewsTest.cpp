/*
 * Tests ChatSearchBar's look and SearchDisplayController's table handling. The controller is made
 * with create() from a bar and an optional contents controller, and serves as the results table's
 * data source over its resultsSource strings. It forwards table callbacks to optional blocks when
 * they are set and falls back to fixed defaults when they are not. It also listens to the bar's
 * search field, so each edit asks its delegate whether to reload; ReloadCounter is that delegate
 * and records each search string it is asked about.
 */
#include "chat/views/ChatSearchBar.h"
#include "chat/views/SearchDisplayController.h"
#include "core/base/BaseTableViewCell.h"
#include "platform/ui/UIViewController.h"

#include <gtest/gtest.h>

TEST(ChatSearchBar, DropsTheBackgroundAndRoundsTheField)
{
    auto bar = std::make_shared<ChatSearchBar>(CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(bar->backgroundView(), nullptr);
    ASSERT_NE(bar->searchField(), nullptr);
    // The field is inset 8 points on each side: 320 − 2 × 8 = 304 wide and 44 − 2 × 8 = 28 high.
    EXPECT_EQ(bar->searchField()->frame(), CGRectMake(8, 8, 304, 28));
    EXPECT_EQ(bar->searchField()->layer().cornerRadius(), 6);
    EXPECT_TRUE(bar->searchField()->clipsToBounds());
    // With the background view gone, the field is the bar's one subview.
    EXPECT_EQ(bar->subviews().size(), 1u);

    bar->setCancelButtonTitle("关闭");  // no button shows yet: nothing to title, nothing added
    EXPECT_EQ(bar->subviews().size(), 1u);
    bar->setShowsCancelButton(true);
    bar->setCancelButtonTitle("关闭");
    // Once the cancel button shows, it is the last subview and carries the title set after it.
    auto* button = dynamic_cast<UIButton*>(bar->subviews().back().get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "关闭");
}

namespace {

struct ReloadCounter : UISearchDisplayDelegate {
    std::vector<std::string> asked;
    // The answer returned to the controller; true unless a test changes it.
    bool reload = true;
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController*,
                                                                 const std::string& text) override
    {
        asked.push_back(text);
        return reload;
    }
};

} // namespace

TEST(SearchDisplayController, DefaultsWithoutBlocks)
{
    auto screen = std::make_shared<UIViewController>();
    auto search = SearchDisplayController::create(std::make_shared<ChatSearchBar>(CGRectMake(0, 0, 320, 44)),
                                                  screen.get());
    search->resultsSource = {"lily", "tom"};
    UITableView* table = search->searchResultsTableView().get();
    // The results table holds its data source by weak reference, so lock() yields the controller
    // while search is alive.
    EXPECT_EQ(table->dataSource().lock().get(), static_cast<UITableViewDataSource*>(search.get()));
    EXPECT_EQ(search->searchResultsTitle(), "搜索结果");
    EXPECT_EQ(search->contentsController(), screen.get());

    table->setFrame(CGRectMake(0, 0, 320, 400));
    table->reloadData();
    table->layoutSubviews();
    // There are two rows, one per resultsSource string; the cell's reuse identifier and the
    // 50-point height are the defaults used when no block is set.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    auto cell = std::dynamic_pointer_cast<BaseTableViewCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "ContactListCell");
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 50);
    EXPECT_FALSE(search->tableViewCanEditRowAtIndexPath(table, {0, 0}));
    EXPECT_EQ(search->tableViewEditingStyleForRowAtIndexPath(table, {0, 0}), 1);
    search->tableViewDidSelectRowAtIndexPath(table, {0, 0});  // no block: nothing to call, no crash
}

TEST(SearchDisplayController, BlocksGetTheResultsTableAndRow)
{
    auto search = SearchDisplayController::create(std::make_shared<ChatSearchBar>(CGRectMake(0, 0, 320, 44)),
                                                  nullptr);
    UITableView* table = search->searchResultsTableView().get();
    std::vector<std::string> calls;
    auto record = [&](const char* what) {
        // Each recorded call reads "<what> <section>.<row>", with " no table" added if the block
        // got a null table.
        return [&calls, what](UITableView* from, NSIndexPath indexPath) {
            calls.push_back(std::string(what) + " " + indexPath.description() + (from ? "" : " no table"));
        };
    };
    search->didSelectRowAtIndexPathCompletion = record("select");
    search->didDeselectRowAtIndexPathCompletion = record("deselect");
    search->canEditRowAtIndexPath = [](UITableView*, NSIndexPath indexPath) { return indexPath.row == 1; };
    search->heightForRowAtIndexPathCompletion = [](UITableView*, NSIndexPath) { return 70.0; };

    search->tableViewDidSelectRowAtIndexPath(table, {0, 2});
    search->tableViewDidDeselectRowAtIndexPath(table, {0, 2});
    EXPECT_EQ(calls, (std::vector<std::string>{"select 0.2", "deselect 0.2"}));
    EXPECT_TRUE(search->tableViewCanEditRowAtIndexPath(table, {0, 1}));
    EXPECT_FALSE(search->tableViewCanEditRowAtIndexPath(table, {0, 0}));
    EXPECT_EQ(search->tableViewHeightForRowAtIndexPath(table, {0, 0}), 70);
}

TEST(SearchDisplayController, TypingAsksWhetherToReload)
{
    auto bar = std::make_shared<ChatSearchBar>(CGRectMake(0, 0, 320, 44));
    auto search = SearchDisplayController::create(bar, nullptr);
    auto counter = std::make_shared<ReloadCounter>();
    search->setDelegate(counter);
    search->resultsSource = {"a"};
    bar->searchField()->setText("li");
    bar->searchField()->sendActionsForControlEvents(UIControlEventEditingChanged);
    EXPECT_EQ(counter->asked, std::vector<std::string>{"li"});
    EXPECT_EQ(search->searchResultsTableView()->numberOfRowsInSection(0), 1);

    // After reset the controller is gone while the bar and its field live on; the count staying at
    // one shows that the field no longer reaches the delegate.
    search.reset();  // the bar outlives the controller: its field must not call into it
    bar->searchField()->sendActionsForControlEvents(UIControlEventEditingChanged);
    EXPECT_EQ(counter->asked.size(), 1u);
}
