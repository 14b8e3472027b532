#pragma once

// A list of records in indexed sections (A to Z, "#", by the platform's collation) from which the
// user picks several and confirms with the bar button. The bar button ("choose") puts the table in
// editing mode, where every row shows the check mark of multiple selection and a tap marks or
// unmarks it; its second tap ("down") leaves the mode and confirms. The caller shapes it with
// blocks: how a record is named for its section, how records are ordered within a section, how rows
// look and how tall they are, and what a tap does instead of marking the row.
//
// Ownership: the controller owns its table and the sections; the delegate is held weakly. Created
// with std::make_shared; main thread only (the delegate is asked for the records during view load).

#include "chat/views/ChooseViewDelegate.h"
#include "chat/views/UIViewControllerHUD.h"
#include "platform/ui/UILocalizedIndexedCollation.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIButton;

class ChooseViewController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public UIViewControllerHUD {
public:
    using Section = std::vector<Value>;

    // The list starts below the navigation bar, see-through or not, so its first row can be touched.
    ChooseViewController() { setEdgesForExtendedLayout(UIRectEdgeNone); }

    std::weak_ptr<ChooseViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ChooseViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Settings, read at view load
    bool mulChoice = false;       // kept for callers; nothing reads it
    bool defaultEditing = false;  // start in editing mode, with a plain confirm button
    bool showAllIndex = false;    // headers and index entries for empty sections too

    std::function<std::string(const Value& record)> objectComparisonStringBlock;
    // True when the first record goes before the second.
    std::function<bool(const Value& first, const Value& second)> comparisonObjectSelector;
    std::function<void(ChooseViewController*)> viewDidLoadBlock;
    // Kept for callers; the list never calls it (the delegate supplies the records).
    std::function<void()> loadDataSourceBlock;
    std::function<std::shared_ptr<UITableViewCell>(UITableView*, NSIndexPath)> cellForRowAtIndexPath;
    std::function<double(const Value& record)> heightForRowAtIndexPathCompletion;
    std::function<void(const Value& record)> didSelectRowAtIndexPathCompletion;

    // State
    const std::vector<Section>& dataSource() const { return dataSource_; }
    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    const std::vector<NSIndexPath>& selectedIndexPaths() const { return selectedIndexPaths_; }
    std::shared_ptr<UITableView> tableView();

    void viewDidLoad() override;
    void loadDataSource();
    std::vector<Section> sortRecords(const std::vector<Value>& records);
    // -1 for an empty text; else the section of its upper-case form.
    long sectionForString(const std::string& text) const;

    void chooseAction(UIButton* button);
    void doneAction();
    // Whether rows are being marked (the table's editing mode).
    bool isChoosing() { return tableView()->isEditing(); }

    // Table
    long numberOfSectionsInTableView(UITableView*) override { return long(dataSource_.size()); }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath indexPath) override;
    // The section index: all titles, or only those of sections with records; a title scrolls to its
    // own section, wherever it stands in the index.
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override;
    long tableViewSectionForSectionIndexTitle(UITableView*, const std::string& title, long index) override;
    double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath indexPath) override;
    double tableViewHeightForHeaderInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(UITableView*, NSIndexPath indexPath) override;
    // Every row can be marked among several in editing mode.
    int64_t tableViewEditingStyleForRowAtIndexPath(UITableView*, NSIndexPath) override;

private:
    bool showsSection(long section) const;
    const Value* recordAt(NSIndexPath indexPath) const;

    std::weak_ptr<ChooseViewDelegate> delegate_;
    std::vector<Section> dataSource_;
    std::vector<std::string> sectionTitles_;
    std::vector<NSIndexPath> selectedIndexPaths_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UILocalizedIndexedCollation> indexCollation_;
};
