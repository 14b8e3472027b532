#pragma once

// UITableView: a scroll view of rows in sections, with section headers and footers and a table
// header and footer view. It asks its data source for the counts and the cells and its delegate for
// the heights and the header views, keeps cells only for the rows in view, and reuses the cells
// that scroll away (by reuse identifier, or made by a factory registered for it).
//
// Row changes come as a reload of everything or of some rows, or as a batch of inserts, deletes and
// reloads between beginUpdates and endUpdates. A batch asks the delegate for the heights of the rows
// it inserts or reloads only (an empty batch, for every row's again), so a row added to a long list
// costs no more than one added to a short one. A batch must leave the row counts the data source
// reports: one that does not is a clear error (lastUpdateError, and a line on stderr) after which
// the table reloads everything, so rows and data stay in step.
//
// A data source that gives section index titles gets the index beside the rows (UITableViewIndex),
// asked again at every reload and batch; a touch on a title scrolls its section to the top.
//
// Heights the delegate leaves automatic are the table's row height, and for section headers and
// footers the section header and footer heights, which a plain table uses only for a header that
// has a title.
//
// A touch on a row that no control in it selects the row for the user (the delegate is asked and
// told), in place of the row selected before; selections by code tell the delegate nothing. In
// editing mode a touch selects nothing, except on a row whose editing style is delete and insert
// together (the check mark of multiple selection): there it marks the row, or unmarks a marked one,
// and leaves the other marks. Entering or leaving editing mode clears the selection.
//
// Ownership: the table owns its cells, header views and reuse pool; data source and delegate are
// held weakly. Main thread only.

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewIndex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

class UITableView;

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class UITableViewCellSeparatorStyle { None, SingleLine };

// A height the delegate leaves to the table.
inline constexpr double UITableViewAutomaticDimension = -1;

// How a row shows in editing mode; delete and insert together is the check mark of multiple selection.
inline constexpr int64_t UITableViewCellEditingStyleNone = 0;
inline constexpr int64_t UITableViewCellEditingStyleDelete = 1;
inline constexpr int64_t UITableViewCellEditingStyleInsert = 2;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView*) { return 1; }
    virtual long tableViewNumberOfRowsInSection(UITableView*, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, NSIndexPath indexPath) = 0;
    virtual std::string tableViewTitleForHeaderInSection(UITableView*, long /*section*/) { return {}; }
    virtual bool tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath) { return true; }
    // The section index beside the rows (none without titles), and the section a touch on one of its
    // titles scrolls to (by default the section at the title's place in the index).
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) { return {}; }
    virtual long tableViewSectionForSectionIndexTitle(UITableView*, const std::string& /*title*/, long index)
    {
        return index;
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath) { return UITableViewAutomaticDimension; }
    virtual double tableViewHeightForHeaderInSection(UITableView*, long) { return UITableViewAutomaticDimension; }
    virtual double tableViewHeightForFooterInSection(UITableView*, long) { return UITableViewAutomaticDimension; }
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long) { return nullptr; }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, long) { return nullptr; }
    // The row to select instead, or none to select nothing.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) { return indexPath; }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath) {}
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView*, NSIndexPath) {}
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView*, UITableViewCell*, NSIndexPath) {}
    virtual int64_t tableViewEditingStyleForRowAtIndexPath(UITableView*, NSIndexPath)
    {
        return UITableViewCellEditingStyleDelete;
    }
};

class UITableView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;

    explicit UITableView(CGRect frame = {}, UITableViewStyle style = UITableViewStyle::Plain);

    UITableViewStyle style() const { return style_; }
    std::weak_ptr<UITableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    std::weak_ptr<UITableViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    // Look
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style) { separatorStyle_ = style; }
    UIColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(UIColor color) { separatorColor_ = color; }
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(UIEdgeInsets insets) { separatorInset_ = insets; }
    UIEdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(UIEdgeInsets insets) { layoutMargins_ = insets; }
    std::shared_ptr<UIView> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

    // Editing mode
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);

    // Reuse
    void registerClass(CellFactory factory, const std::string& identifier);
    // A cell that scrolled away under `identifier`, prepared for reuse; null when none waits.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // As above, else a new cell from the registered factory; without one it is an error (stderr) and
    // a plain cell of that identifier.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                  NSIndexPath indexPath);

    // Data
    void reloadData();
    long numberOfSections() const { return long(sections_.size()); }
    long numberOfRowsInSection(long section) const;
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void reloadSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    // What was wrong with the last batch of changes; empty when it was right.
    const std::string& lastUpdateError() const { return lastUpdateError_; }
    // Asks the data source for the section index titles again.
    void reloadSectionIndexTitles();
    // The section index shown beside the rows; null while there is none.
    UITableViewIndex* sectionIndex() const { return sectionIndex_ && sectionIndex_->superview() ? sectionIndex_.get() : nullptr; }

    // Rows and geometry
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(NSIndexPath indexPath) const;  // rows in view only
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath) const;
    CGRect rectForHeaderInSection(long section) const;
    UIView* headerViewForSection(long section) const;

    // Selection
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    // Every selected row, in row order.
    std::vector<NSIndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
    void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);

    // Scrolling; a row that does not exist is an error (stderr) and nothing moves.
    void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);

    void layoutSubviews() override;
    void touchesEnded(const UITouch& touch) override;

protected:
    void contentOffsetChanged() override;
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double bottom() const;
        // The first row that reaches below `y` (or, of no height, starts at or below it); the row
        // count when none does.
        size_t firstRowReaching(double y) const;
    };
    struct Updates {
        std::vector<NSIndexPath> inserts, deletes, reloads;
        std::vector<long> insertedSections, deletedSections, reloadedSections;
    };

    template <typename T> void addToBatch(std::vector<T>& list, const std::vector<T>& items);
    bool validRow(NSIndexPath indexPath) const;
    void computeLayout();
    Section measureSection(long section, double top);
    double rowHeightOf(UITableViewDelegate* delegate, NSIndexPath indexPath);
    void relayoutRows(const Updates& updates);
    void placeFooterBelow(double y);  // the table's footer view, and the content's height
    double headerHeight(long section, bool footer);
    void tile();
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void placeCell(NSIndexPath indexPath, const std::shared_ptr<UITableViewCell>& cell);
    std::string checkUpdates(const std::vector<long>& newCounts, std::vector<long>& sectionMap) const;
    void applyUpdates();
    void selectByUser(NSIndexPath indexPath);
    void scrollToIndexTitle(long index, const std::string& title);
    void placeSectionIndex();
    bool marksSeveral(NSIndexPath indexPath);
    void toggleMarkByUser(NSIndexPath indexPath);

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    std::vector<Section> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<std::pair<long, bool>, std::shared_ptr<UIView>> headers_;  // (section, footer)
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> pool_;
    std::map<std::string, CellFactory> factories_;
    std::set<NSIndexPath> selected_;
    Updates updates_;
    int updateDepth_ = 0;
    std::string lastUpdateError_;
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<UIView> tableFooterView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UITableViewIndex> sectionIndex_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 28;
    double sectionFooterHeight_ = 28;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    UIColor separatorColor_ = UIColor::colorWithWhite(0.8, 1);
    UIEdgeInsets separatorInset_{0, 15, 0, 0};
    UIEdgeInsets layoutMargins_{8, 8, 8, 8};
    bool allowsSelection_ = true;
    bool editing_ = false;
    bool loaded_ = false;
    bool tiling_ = false;
};
