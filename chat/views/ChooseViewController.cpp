/*
 * Lists records from a weakly held delegate in indexed sections and lets the user pick several.
 * viewDidLoad builds the bar button and the table, runs viewDidLoadBlock, then loadDataSource asks
 * the delegate for records, which sortRecords files under the collation's titles by the string
 * objectComparisonStringBlock gives and orders with comparisonObjectSelector. The table callbacks
 * read dataSource_ and sectionTitles_, whose indexes match section for section. Taps go either to
 * didSelectRowAtIndexPathCompletion or into selectedIndexPaths_, which doneAction turns into
 * records for the delegate before the screen pops.
 */
#include "chat/views/ChooseViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>
#include <unicode/unistr.h>

namespace {

std::string localized(const std::string& key)
{
    return Bundle::mainBundle().localizedStringForKey(key, key);
}

std::string upperCased(const std::string& text)
{
    std::string upper;
    icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(upper);
    return upper;
}

} // namespace

std::shared_ptr<UITableView> ChooseViewController::tableView()
{
    // Made on first use and kept, so every caller gets the same table.
    if (!tableView_)
        tableView_ = std::make_shared<UITableView>(CGRect{}, UITableViewStyle::Plain);
    return tableView_;
}

void ChooseViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    indexCollation_ = UILocalizedIndexedCollation::currentCollation();

    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 60, 40), UIButtonType::Custom);
    button->setBackgroundColor(UIColor::clearColor());
    // In default editing the table starts in edit mode and the button only finishes; otherwise it
    // toggles edit mode, titled "choose" and, while selected, "down".
    if (defaultEditing) {
        button->setTitle(localized("down"), UIControlStateNormal);
        button->addTarget(this, [this](UIControl*) { doneAction(); }, UIControlEventTouchUpInside);
    } else {
        button->setTitle(localized("choose"), UIControlStateNormal);
        button->setTitle(localized("down"), UIControlStateSelected);
        // The lambda holds the raw button so chooseAction flips the very button that was tapped.
        button->addTarget(this, [this, raw = button.get()](UIControl*) { chooseAction(raw); },
                          UIControlEventTouchUpInside);
    }
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(button));

    auto table = tableView();
    CGRect bounds = view()->bounds();
    table->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setBackgroundColor(UIColor::whiteColor());
    table->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    table->setDataSource(sharedAs<ChooseViewController>());
    table->setDelegate(sharedAs<ChooseViewController>());
    table->setTableFooterView(std::make_shared<UIView>());
    view()->addSubview(table);
    table->setEditing(defaultEditing, false);

    // Runs before loadDataSource, so blocks it sets, such as objectComparisonStringBlock and
    // comparisonObjectSelector, are in place when the records are sorted.
    if (viewDidLoadBlock)
        viewDidLoadBlock(this);
    loadDataSource();
}

void ChooseViewController::loadDataSource()
{
    // With no delegate left, or when it returns nullopt, nothing is loaded and the table stays as
    // built.
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    std::optional<std::vector<Value>> records = delegate->viewControllerLoadDataSource(this);
    if (!records)
        return;
    showHudInView(view().get(), localized("loadData"));
    // The sorted sections are appended to dataSource_, so table section n goes with collation
    // title n.
    for (auto& section : sortRecords(*records))
        dataSource_.push_back(std::move(section));
    hideHud();
    tableView()->reloadData();
}

long ChooseViewController::sectionForString(const std::string& text) const
{
    if (text.empty())
        return -1;
    auto collation = indexCollation_ ? indexCollation_ : UILocalizedIndexedCollation::currentCollation();
    // Upper-cased first, so the collation always sees the same case of a name.
    return collation->sectionForString(upperCased(text));
}

std::vector<ChooseViewController::Section> ChooseViewController::sortRecords(const std::vector<Value>& records)
{
    if (!indexCollation_)
        indexCollation_ = UILocalizedIndexedCollation::currentCollation();
    sectionTitles_ = indexCollation_->sectionTitles();
    std::vector<Section> sections(sectionTitles_.size());
    // Without objectComparisonStringBlock no record is filed, so every section stays empty.
    if (objectComparisonStringBlock) {
        for (const auto& record : records) {
            long section = sectionForString(objectComparisonStringBlock(record));
            // A record without a name has no letter: it joins the "#" section.
            if (section < 0)
                section = long(sections.size()) - 1;
            sections[size_t(section)].push_back(record);
        }
    }
    if (comparisonObjectSelector) {
        for (auto& section : sections)
            std::stable_sort(section.begin(), section.end(), comparisonObjectSelector);
    }
    return sections;
}

bool ChooseViewController::showsSection(long section) const
{
    // With showAllIndex every section gets a header, empty ones too; otherwise only sections
    // holding records get one.
    return showAllIndex || (section >= 0 && size_t(section) < dataSource_.size() && !dataSource_[size_t(section)].empty());
}

std::vector<std::string> ChooseViewController::sectionIndexTitlesForTableView(UITableView*)
{
    if (showAllIndex)
        return sectionTitles_;
    std::vector<std::string> titles;
    // Example: with titles A to Z and # and records only under C and M, the index is {C, M}.
    for (size_t section = 0; section < dataSource_.size() && section < sectionTitles_.size(); ++section)
        if (!dataSource_[section].empty())
            titles.push_back(sectionTitles_[section]);
    return titles;
}

// Without empty sections the index leaves titles out, so a title's place in it is not its section.
long ChooseViewController::tableViewSectionForSectionIndexTitle(UITableView*, const std::string& title, long index)
{
    // Continuing that example, tapping M passes index 1, and finding M among the 27 titles gives
    // section 12; a title not found falls back to the index as given.
    auto found = std::find(sectionTitles_.begin(), sectionTitles_.end(), title);
    return found == sectionTitles_.end() ? index : long(found - sectionTitles_.begin());
}

const Value* ChooseViewController::recordAt(NSIndexPath indexPath) const
{
    // Both axes are bounds-checked, so an out-of-range path gives nullptr; the pointer lasts while
    // dataSource_ is unchanged.
    if (indexPath.section < 0 || size_t(indexPath.section) >= dataSource_.size())
        return nullptr;
    const Section& section = dataSource_[size_t(indexPath.section)];
    if (indexPath.row < 0 || size_t(indexPath.row) >= section.size())
        return nullptr;
    return &section[size_t(indexPath.row)];
}

long ChooseViewController::tableViewNumberOfRowsInSection(UITableView*, long section)
{
    if (section < 0 || size_t(section) >= dataSource_.size())
        return 0;
    return long(dataSource_[size_t(section)].size());
}

std::shared_ptr<UITableViewCell> ChooseViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                      NSIndexPath indexPath)
{
    // A cellForRowAtIndexPath block supplies every cell; otherwise a reused or new subtitle cell
    // is returned with nothing from the record put in it.
    if (cellForRowAtIndexPath)
        return cellForRowAtIndexPath(table, indexPath);
    if (auto cell = table->dequeueReusableCellWithIdentifier("Cell"))
        return cell;
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
}

double ChooseViewController::tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath indexPath)
{
    const Value* record = recordAt(indexPath);
    if (heightForRowAtIndexPathCompletion && record)
        return heightForRowAtIndexPathCompletion(*record);
    return 50;
}

double ChooseViewController::tableViewHeightForHeaderInSection(UITableView*, long section)
{
    return showsSection(section) ? 22 : 0;
}

std::shared_ptr<UIView> ChooseViewController::tableViewViewForHeaderInSection(UITableView*, long section)
{
    // No header for a hidden section or one past the titles; shown headers are 22 points high with
    // the title 10 points in.
    if (!showsSection(section) || section < 0 || size_t(section) >= sectionTitles_.size())
        return nullptr;
    auto header = std::make_shared<UIView>();
    header->setBackgroundColor(UIColor::colorWithWhite(0.88, 1));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 100, 22));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(sectionTitles_[size_t(section)]);
    header->addSubview(label);
    return header;
}

void ChooseViewController::tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath)
{
    const Value* record = recordAt(indexPath);
    // With a selection block the tap goes only to it and nothing is recorded; otherwise the path
    // joins selectedIndexPaths_ once, in tap order.
    if (didSelectRowAtIndexPathCompletion) {
        if (record)
            didSelectRowAtIndexPathCompletion(*record);
        return;
    }
    if (std::find(selectedIndexPaths_.begin(), selectedIndexPaths_.end(), indexPath) == selectedIndexPaths_.end())
        selectedIndexPaths_.push_back(indexPath);
}

void ChooseViewController::tableViewDidDeselectRowAtIndexPath(UITableView*, NSIndexPath indexPath)
{
    std::erase(selectedIndexPaths_, indexPath);
}

int64_t ChooseViewController::tableViewEditingStyleForRowAtIndexPath(UITableView*, NSIndexPath)
{
    return UITableViewCellEditingStyleDelete | UITableViewCellEditingStyleInsert;
}

void ChooseViewController::chooseAction(UIButton* button)
{
    // Each tap flips the button and edit mode together, and leaving edit mode finishes the choice.
    button->setSelected(!button->isSelected());
    tableView()->setEditing(button->isSelected(), true);
    if (!button->isSelected())
        doneAction();
}

void ChooseViewController::doneAction()
{
    if (auto delegate = delegate_.lock()) {
        // Records are gathered in the order the rows were selected, skipping paths that no longer
        // hold one.
        std::vector<Value> chosen;
        for (const auto& indexPath : selectedIndexPaths_)
            if (const Value* record = recordAt(indexPath))
                chosen.push_back(*record);
        std::optional<bool> close = delegate->viewControllerDidFinishSelectedSources(this, chosen);
        // Only an explicit false keeps the screen; true, nullopt or no delegate at all pops it.
        if (close && !*close)
            return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
