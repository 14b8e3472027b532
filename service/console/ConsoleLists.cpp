/*
 * Opens the chat's choice list and search list from the console, each over a host screen whose
 * label shows what was picked. Both entry points first take the shown tab's navigation and turn
 * its bar on. They then turn the space-separated names, or the sample, into the list's rows. The
 * choice list is pushed above a ChoiceListHost, which as its delegate feeds it the names and gets
 * the chosen records back. The search list lives inside SearchListHost, whose
 * SearchDisplayController filters the names as text is typed and reports a tapped row to the
 * host's label.
 */
#include "service/console/ConsoleLists.h"

#include "chat/views/ChatSearchBar.h"
#include "chat/views/ChooseViewController.h"
#include "chat/views/SearchDisplayController.h"
#include "core/base/BaseTableViewCell.h"
#include "platform/foundation/AsciiText.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"

#include <memory>
#include <sstream>
#include <vector>

namespace {

// Used whenever no names are given; it mixes upper and lower case initials, non-Latin names and
// one name that begins with a digit.
const std::vector<std::string> kSampleNames = {"Ann", "alice", "Bill", "bob", "Carl", "Dora", "Emma", "Frank",
                                               "Grace", "Henry", "Ivy", "Jack", "Kate", "Leo", "Mia", "Nora",
                                               "Oscar", "Paul", "Rose", "Sam", "Tom", "Vera", "Zoe", "张三",
                                               "李四", "王五", "9lives"};

std::vector<std::string> namesOf(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream words(text);
    for (std::string name; words >> name;)
        names.push_back(name);
    // Splitting is on any run of whitespace, so "Ann  Bob" gives two names, while an empty or
    // all-blank text gives no words and so the whole sample.
    return names.empty() ? kSampleNames : names;
}

} // namespace

// The console's stand-in for the screen that uses a list: its title and a line that says what the
// person chose.
class ConsoleLists::ListHost : public UIViewController {
public:
    explicit ListHost(std::string title)
    {
        setTitle(std::move(title));
        // The host hides the tab bar and keeps its content out from under the bars, so its label
        // at y 0 starts at the top of the visible area.
        setHidesBottomBarWhenPushed(true);
        setEdgesForExtendedLayout(UIRectEdgeNone);
    }

    void viewDidLoad() override
    {
        // The result label spans the width less 10 points on each side and is 30 points high; the
        // search host puts its bar at y 30, right under it.
        outcome_ = std::make_shared<UILabel>(CGRectMake(10, 0, view()->bounds().width() - 20, 30));
        outcome_->setText("nothing chosen yet");
        view()->addSubview(outcome_);
    }

    // Builds "chosen: A B" from the names; an empty choice shows "nothing chosen" instead.
    void showChosen(const std::vector<std::string>& names)
    {
        std::string line = "chosen:";
        for (const std::string& name : names)
            line += " " + name;
        // outcome_ is made only in viewDidLoad, so the view is asked for first to have it loaded
        // before the label is written.
        view();
        outcome_->setText(names.empty() ? "nothing chosen" : line);
    }

protected:
    std::shared_ptr<UILabel> outcome_;
};

class ConsoleLists::ChoiceListHost : public ListHost, public ChooseViewDelegate {
public:
    explicit ChoiceListHost(std::vector<std::string> names) : ListHost("choice list"), names_(std::move(names)) {}

    std::optional<std::vector<Value>> viewControllerLoadDataSource(ChooseViewController*) override
    {
        // Hands the list every name as a record, in the given order; ordering is left to the
        // comparison blocks set in openChoiceList.
        return std::vector<Value>(names_.begin(), names_.end());
    }

    std::optional<bool> viewControllerDidFinishSelectedSources(ChooseViewController*,
                                                               const std::vector<Value>& chosen) override
    {
        // The chosen records come back as Values and are read back as text for the label.
        std::vector<std::string> names;
        for (const Value& record : chosen)
            names.push_back(record.asString());
        showChosen(names);
        return true;
    }

private:
    std::vector<std::string> names_;
};

class ConsoleLists::SearchListHost : public ListHost, public UISearchDisplayDelegate {
public:
    explicit SearchListHost(std::vector<std::string> names) : ListHost("search list"), names_(std::move(names)) {}

    void viewDidLoad() override
    {
        ListHost::viewDidLoad();
        double width = view()->bounds().width();
        auto bar = std::make_shared<ChatSearchBar>(CGRectMake(0, 30, width, 44));
        bar->setPlaceholder("name");
        view()->addSubview(bar);
        search_ = SearchDisplayController::create(bar, this);
        // sharedAs needs the host to be held by a shared_ptr, which openSearchList gives it by
        // making it with make_shared.
        search_->setDelegate(std::static_pointer_cast<UISearchDisplayDelegate>(sharedAs<SearchListHost>()));
        // Both completions read resultsSource, the filtered list that the delegate method below
        // rebuilds, so a row number indexes the current matches.
        search_->cellForRowAtIndexPathCompletion = [this](UITableView* table, NSIndexPath path) { return cell(table, path); };
        search_->didSelectRowAtIndexPathCompletion = [this](UITableView*, NSIndexPath path) {
            showChosen({search_->resultsSource.at(size_t(path.row)).asString()});
        };
        auto table = search_->searchResultsTableView();
        // The results table fills the rest of the view below the 30-point label and the 44-point
        // bar (30 + 44 = 74).
        table->setFrame(CGRectMake(0, 74, width, view()->bounds().height() - 74));
        table->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        view()->addSubview(table);
        // Filtering with an empty string keeps every name, since find of an empty text succeeds at
        // 0, so the table opens showing the whole list.
        searchDisplayControllerShouldReloadTableForSearchString(search_.get(), "");
        table->reloadData();
    }

    // The names that hold the typed text, letters of either case alike.
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController*,
                                                                 const std::string& searchString) override
    {
        // The results are rebuilt from scratch for each search string; both sides are lowered, so
        // typing "AL" looks for "al", which in the sample matches only "alice".
        search_->resultsSource.clear();
        std::string wanted = asciiLowered(searchString);
        for (const std::string& name : names_) {
            if (asciiLowered(name).find(wanted) != std::string::npos)
                search_->resultsSource.push_back(name);
        }
        return true;
    }

private:
    std::shared_ptr<UITableViewCell> cell(UITableView* table, NSIndexPath path)
    {
        // Rows are reused under one identifier and made as BaseTableViewCell only when the table
        // has none spare.
        auto row = table->dequeueReusableCellWithIdentifier("ContactListCell");
        if (!row)
            row = std::make_shared<BaseTableViewCell>(UITableViewCellStyle::Default, "ContactListCell");
        row->textLabel()->setText(search_->resultsSource.at(size_t(path.row)).asString());
        return row;
    }

    std::vector<std::string> names_;
    std::shared_ptr<SearchDisplayController> search_;
};

namespace {

// The navigation the list opens on, its bar shown: over a screen without one (the welcome pages)
// the list still has its back button. The screen below hides the bar again when it shows.
UINavigationController* shownNavigation(std::string& problem)
{
    UINavigationController* navigation = SimulatedUser().visibleNavigationController();
    // Without a visible navigation nothing is pushed and the reason goes back to the caller.
    if (!navigation) {
        problem = "no tab is shown to open the list on";
        return nullptr;
    }
    navigation->setNavigationBarHidden(false);
    return navigation;
}

} // namespace

std::string ConsoleLists::openChoiceList(const std::string& names)
{
    std::string problem;
    UINavigationController* navigation = shownNavigation(problem);
    if (!navigation)
        return problem;
    // The host is pushed first without animation and the list over it with animation, so going
    // back from the list lands on the host and its label.
    auto host = std::make_shared<ChoiceListHost>(namesOf(names));
    auto list = std::make_shared<ChooseViewController>();
    list->setTitle("choose");
    list->setHidesBottomBarWhenPushed(true);
    list->setDelegate(std::static_pointer_cast<ChooseViewDelegate>(host));
    list->objectComparisonStringBlock = [](const Value& record) { return record.asString(); };
    // Orders names ignoring ASCII case, so "alice" comes before "Ann" ("alice" < "ann") and "bob"
    // before "Carl".
    list->comparisonObjectSelector = [](const Value& first, const Value& second) {
        return asciiLowered(first.asString()) < asciiLowered(second.asString());
    };
    // The cell block is stored in the list itself, so it holds the list only weakly; a strong
    // capture would make the list keep itself alive.
    list->cellForRowAtIndexPath = [weak = std::weak_ptr<ChooseViewController>(list)](UITableView* table,
                                                                                    NSIndexPath path) {
        auto row = table->dequeueReusableCellWithIdentifier("Cell");
        if (!row)
            row = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
        if (auto shown = weak.lock())
            row->textLabel()->setText(shown->dataSource().at(size_t(path.section)).at(size_t(path.row)).asString());
        return row;
    };
    navigation->pushViewController(host, false);
    navigation->pushViewController(list, true);
    return {};
}

std::string ConsoleLists::openSearchList(const std::string& names)
{
    std::string problem;
    UINavigationController* navigation = shownNavigation(problem);
    if (!navigation)
        return problem;
    // Unlike the choice list, the search host is pushed alone, as it holds its own search bar and
    // results table.
    navigation->pushViewController(std::make_shared<SearchListHost>(namesOf(names)), true);
    return {};
}
