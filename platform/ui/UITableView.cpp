/*
 * A scrolling table that stacks sections of rows, each with an optional header and footer, between
 * an optional table header and footer view, and keeps the measured geometry in one Section per
 * section (its top, header and footer heights, and each row's top and height). The data source
 * supplies section and row counts, cells and titles, and the delegate supplies heights, header
 * views and selection decisions. tile() attaches cells only for rows that overlap the visible
 * bounds and returns the rest to per-identifier reuse pools. Row and section changes are gathered
 * between beginUpdates() and endUpdates(), checked against the data source's new counts, and then
 * applied by remapping shown cells and selection, falling back to reloadData() when the batch does
 * not add up. The first layoutSubviews() after a data source is set does the full load.
 */
#include "platform/ui/UITableView.h"

#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cstdio>

namespace {

template <typename T> bool contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Takes the list by value so sorting does not reorder the caller's list; after sorting, any two
// equal neighbours mean a duplicate.
template <typename T> bool hasDuplicates(std::vector<T> list)
{
    std::sort(list.begin(), list.end());
    return std::adjacent_find(list.begin(), list.end()) != list.end();
}

// Where `index` lands after removing `removed` (old indices) and adding `added` (new indices).
long shiftIndex(long index, const std::vector<long>& removed, std::vector<long> added)
{
    // Drops one position for each removed index below `index`, then pushes down once for each
    // added index at or before the running position. Example: index 5, removed {1,3,7} gives 3;
    // added {0,4} then gives 4 and finally 5.
    long moved = index - long(std::count_if(removed.begin(), removed.end(), [&](long r) { return r < index; }));
    // Ascending order matters because each comparison is against the already shifted position:
    // with added {4,0} unsorted, 4 <= 3 fails and the result would be 4 instead of 5.
    std::sort(added.begin(), added.end());
    for (long a : added) {
        if (a <= moved)
            ++moved;
    }
    return moved;
}

// Rows of `section` among `paths`, in order.
std::vector<long> rowsOf(const std::vector<NSIndexPath>& paths, long section)
{
    // The ascending order is relied on by relayoutRows, which erases rows in reverse and inserts
    // them forwards.
    std::vector<long> rows;
    for (NSIndexPath path : paths) {
        if (path.section == section)
            rows.push_back(path.row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

size_t UITableView::Section::firstRowReaching(double y) const
{
    // Rows lie one below the other, so whether a row reaches down to `y` (or, of no height, starts
    // there or below) turns from no to yes once along the section: found by bisection, a long list
    // costs no more than a short one.
    size_t low = 0, high = rowTops.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        double rowTop = rowTops[middle], height = rowHeights[middle];
        if (rowTop + height > y || (height <= 0 && rowTop >= y))
            high = middle;
        else
            low = middle + 1;
    }
    // Example: row tops {0,44,88}, each 44 high, y = 50: middle 1 reaches 88 > 50 so high = 1,
    // middle 0 reaches only 44 so low = 1, giving row 1. If no row reaches y, the result is
    // rowTops.size() and callers' loops do not run.
    return low;
}

double UITableView::Section::bottom() const
{
    // A section with no rows ends right below its header, so its footer follows the header
    // directly.
    double rowsEnd = rowTops.empty() ? top + headerHeight : rowTops.back() + rowHeights.back();
    return rowsEnd + footerHeight;
}

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style)
{
    // Vertical bouncing is on even when the content is shorter than the table; a grouped table
    // gets a fixed tinted background and a plain one gets white.
    setAlwaysBounceVertical(true);
    if (style == UITableViewStyle::Grouped)
        setBackgroundColor(UIColor::colorWithRed(0.937, 0.937, 0.957, 1));
    else
        setBackgroundColor(UIColor::whiteColor());
}

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource)
{
    dataSource_ = std::move(dataSource);
    // Clearing loaded_ makes the next layoutSubviews() do a full reloadData() against the new
    // source, rather than tiling sections measured from the old one.
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate)
{
    // The table keeps its own typed pointer to the delegate for table callbacks, and the scroll
    // view also gets it for scroll callbacks.
    delegate_ = delegate;
    UIScrollView::setDelegate(std::move(delegate));
    // A loaded table only lays out again, which re-tiles with the heights already measured; an
    // unloaded table loads everything on its next layout anyway.
    if (loaded_)
        setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view)
{
    // The header's height moves every section's top, so a loaded table measures everything again;
    // before the first load there is nothing measured yet.
    replaceSubview(tableHeaderView_, std::move(view));
    if (loaded_) {
        computeLayout();
        tile();
    }
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view)
{
    replaceSubview(tableFooterView_, std::move(view));
    if (loaded_) {
        computeLayout();
        tile();
    }
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view)
{
    // Inserted at index 0 so it lies behind every cell and header; placeCell skips over it when
    // choosing a cell's position.
    replaceSubview(backgroundView_, std::move(view), 0);
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
}

// Reuse

void UITableView::registerClass(CellFactory factory, const std::string& identifier)
{
    // A later registration for the same identifier replaces the earlier factory.
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // Returns nothing when no cell is pooled for the identifier; otherwise it hands out the most
    // recently pooled cell, after prepareForReuse().
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty())
        return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                            NSIndexPath)
{
    // A pooled cell is used first, then the registered factory; when neither gives a cell, a
    // default-style cell with the identifier is made after logging, so the caller never gets null.
    // The index path is not used.
    if (auto cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    auto it = factories_.find(identifier);
    std::shared_ptr<UITableViewCell> cell = it != factories_.end() && it->second ? it->second(identifier) : nullptr;
    if (!cell) {
        std::fprintf(stderr, "UITableView: no cell class registered for the reuse identifier \"%s\"\n",
                     identifier.c_str());
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
    }
    return cell;
}

// Data

void UITableView::reloadData()
{
    // Every shown cell goes back to its pool and every header view is detached. The selection and
    // any pending batch are cleared, and resetting the depth means that an endUpdates() left over
    // from before the reload returns at once.
    auto cells = visible_;
    for (auto& [path, cell] : cells)
        enqueue(cell);
    visible_.clear();
    for (auto& [key, view] : headers_)
        view->removeFromSuperview();
    headers_.clear();
    selected_.clear();
    updates_ = {};
    updateDepth_ = 0;
    // Set before computeLayout() and tile(), because tile() does nothing while loaded_ is false.
    loaded_ = true;
    computeLayout();
    reloadSectionIndexTitles();
    tile();
}

void UITableView::reloadSectionIndexTitles()
{
    auto dataSource = dataSource_.lock();
    std::vector<std::string> titles = dataSource ? dataSource->sectionIndexTitlesForTableView(this) : std::vector<std::string>{};
    // With no data source, or with no titles, any existing index view is detached but kept for
    // reuse.
    if (titles.empty()) {
        if (sectionIndex_)
            sectionIndex_->removeFromSuperview();
        return;
    }
    if (!sectionIndex_) {
        // The callback holds the table weakly because the table owns the index view, so a strong
        // capture would keep both alive. sharedAs needs the table to be owned by a shared_ptr.
        std::weak_ptr<UITableView> weak = sharedAs<UITableView>();
        sectionIndex_ = std::make_shared<UITableViewIndex>([weak](long index, const std::string& title) {
            if (auto table = weak.lock())
                table->scrollToIndexTitle(index, title);
        });
    }
    // Titles are replaced only when they differ, so a reload with unchanged titles leaves the
    // index view as it is.
    if (sectionIndex_->titles() != titles)
        sectionIndex_->setTitles(std::move(titles));
    if (sectionIndex_->superview() != this)
        addSubview(sectionIndex_);
    placeSectionIndex();
}

// The index stands over the rows, down the right edge of the part of the table in view.
void UITableView::placeSectionIndex()
{
    // Nothing to place while sectionIndex() gives no index view.
    if (!sectionIndex())
        return;
    CGRect shown = bounds();
    // In a scroll view the bounds' origin is the content offset, so the index covers the visible
    // strip; tile() calls this on every scroll, which keeps it pinned to the right edge.
    sectionIndex_->setFrame(CGRectMake(shown.maxX() - UITableViewIndex::kWidth, shown.minY(), UITableViewIndex::kWidth,
                                       shown.height()));
    bringSubviewToFront(sectionIndex_.get());
}

void UITableView::scrollToIndexTitle(long index, const std::string& title)
{
    auto dataSource = dataSource_.lock();
    // The data source maps the title to a section; without a data source the title's position is
    // used as the section. A section out of range is ignored.
    long section = dataSource ? dataSource->tableViewSectionForSectionIndexTitle(this, title, index) : index;
    if (section < 0 || section >= long(sections_.size()))
        return;
    // Clamped so that jumping to one of the last sections does not scroll past the end of the
    // content; the jump is not animated.
    double y = std::clamp(sections_[size_t(section)].top, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, false);
}

long UITableView::numberOfRowsInSection(long section) const
{
    if (section < 0 || section >= long(sections_.size()))
        return 0;
    // Counts come from the measured geometry, not from the data source. During a batch this still
    // gives the old counts, which checkUpdates compares against the new ones.
    return long(sections_[size_t(section)].rowTops.size());
}

double UITableView::headerHeight(long section, bool footer)
{
    auto delegate = delegate_.lock();
    double height = UITableViewAutomaticDimension;
    if (delegate)
        height = footer ? delegate->tableViewHeightForFooterInSection(this, section)
                        : delegate->tableViewHeightForHeaderInSection(this, section);
    // A negative height from the delegate, or no delegate, falls back to the standard height for
    // the style.
    if (height >= 0)
        return height;
    double standard = footer ? sectionFooterHeight_ : sectionHeaderHeight_;
    // A grouped table gives every header and footer the standard height. A plain table gives a
    // header the standard height only when it has a non-empty title, and gives every footer 0.
    if (style_ == UITableViewStyle::Grouped)
        return standard;
    // A plain table shows a header only when there is a title for it.
    auto dataSource = dataSource_.lock();
    bool titled = !footer && dataSource && !dataSource->tableViewTitleForHeaderInSection(this, section).empty();
    return titled ? standard : 0;
}

UITableView::Section UITableView::measureSection(long section, double top)
{
    Section measured;
    measured.top = top;
    measured.headerHeight = headerHeight(section, false);
    auto dataSource = dataSource_.lock();
    auto delegate = delegate_.lock();
    // A negative row count is treated as 0. Rows are stacked below the header. Example: top 100,
    // header 28, two rows of 44 give row tops {128,172}, and the footer starts at 216.
    long rows = dataSource ? std::max(0L, dataSource->tableViewNumberOfRowsInSection(this, section)) : 0;
    double y = top + measured.headerHeight;
    for (long row = 0; row < rows; ++row) {
        double height = rowHeightOf(delegate.get(), {section, row});
        measured.rowTops.push_back(y);
        measured.rowHeights.push_back(height);
        y += height;
    }
    measured.footerHeight = headerHeight(section, true);
    return measured;
}

double UITableView::rowHeightOf(UITableViewDelegate* delegate, NSIndexPath indexPath)
{
    double height = delegate ? delegate->tableViewHeightForRowAtIndexPath(this, indexPath) : UITableViewAutomaticDimension;
    // The same negative convention as for headers: a negative height from the delegate uses
    // rowHeight_.
    return height < 0 ? rowHeight_ : height;
}

void UITableView::computeLayout()
{
    auto dataSource = dataSource_.lock();
    // A negative section count is treated as 0, and without a data source the table has no
    // sections.
    long count = dataSource ? std::max(0L, dataSource->numberOfSectionsInTableView(this)) : 0;
    double width = bounds().width();
    double y = 0;
    if (tableHeaderView_) {
        // The table header keeps its own height but is stretched to the table's width, and the
        // first section starts right below it.
        tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderView_->frame().height()));
        y = tableHeaderView_->frame().height();
    }
    sections_.clear();
    for (long section = 0; section < count; ++section) {
        sections_.push_back(measureSection(section, y));
        // Each section starts where the previous one ends, its footer included.
        y = sections_.back().bottom();
    }
    placeFooterBelow(y);
}

void UITableView::placeFooterBelow(double y)
{
    double width = bounds().width();
    if (tableFooterView_) {
        tableFooterView_->setFrame(CGRectMake(0, y, width, tableFooterView_->frame().height()));
        y += tableFooterView_->frame().height();
    }
    // The content height is everything measured so far plus the table footer.
    setContentSize({width, y});
}

// A batch of row changes measures only the rows it inserts or reloads: the others keep their
// heights, and tops are worked out again from the first change down. A row added at the end of a
// long list costs as little as one added to a short one.
void UITableView::relayoutRows(const Updates& u)
{
    // Expects a batch that checkUpdates has accepted and that changes only rows, so section s is
    // the same section before and after. Deleted rows are given in old indices, inserted rows in
    // new indices, and reloaded rows in old indices.
    auto delegate = delegate_.lock();
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    for (long s = 0; s < long(sections_.size()); ++s) {
        Section& section = sections_[size_t(s)];
        std::vector<long> removed = rowsOf(u.deletes, s);
        std::vector<long> added = rowsOf(u.inserts, s);
        // Inserted rows start with a placeholder height of 0, so they must be measured together
        // with the reloaded rows, whose old indices are shifted to where they now lie.
        std::vector<long> measured = added;
        for (long row : rowsOf(u.reloads, s))
            measured.push_back(shiftIndex(row, removed, added));
        // The first row whose top may change; none when the section neither changed nor moved.
        size_t from = y != section.top ? 0 : section.rowTops.size();
        section.top = y;
        // Erasing from the highest row down keeps the lower indices valid: with removed {2,5}, row
        // 5 goes first and row 2 is still row 2.
        for (auto row = removed.rbegin(); row != removed.rend(); ++row) {
            section.rowTops.erase(section.rowTops.begin() + *row);
            section.rowHeights.erase(section.rowHeights.begin() + *row);
            from = std::min(from, size_t(*row));
        }
        // Inserting in ascending order puts each new row at its final index, because the lower
        // inserts are already in place.
        for (long row : added) {
            section.rowTops.insert(section.rowTops.begin() + row, 0);
            section.rowHeights.insert(section.rowHeights.begin() + row, 0);
        }
        for (long row : measured) {
            section.rowHeights[size_t(row)] = rowHeightOf(delegate.get(), {s, row});
            from = std::min(from, size_t(row));
        }
        // Tops are rebuilt from the first changed row, starting below the header or below the
        // unchanged row just above it. Header and footer heights are not asked for again.
        double top = from == 0 ? section.top + section.headerHeight
                               : section.rowTops[from - 1] + section.rowHeights[from - 1];
        for (size_t row = from; row < section.rowTops.size(); ++row) {
            section.rowTops[row] = top;
            top += section.rowHeights[row];
        }
        y = section.bottom();
    }
    placeFooterBelow(y);
}

bool UITableView::validRow(NSIndexPath indexPath) const
{
    // Checked against the measured geometry, so during a batch it validates old indices.
    return indexPath.section >= 0 && indexPath.section < long(sections_.size()) && indexPath.row >= 0 &&
           indexPath.row < numberOfRowsInSection(indexPath.section);
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    // Cells without a reuse identifier are detached and dropped rather than pooled.
    if (!cell->reuseIdentifier().empty())
        pool_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::placeCell(NSIndexPath indexPath, const std::shared_ptr<UITableViewCell>& cell)
{
    // The frame is set even for a cell already shown, because a batch update can move its row.
    cell->setFrame(rectForRowAtIndexPath(indexPath));
    bool isNew = cell->superview() != this;
    if (isNew) {
        // Selection is applied only when a cell is attached; cells already shown are updated by
        // the select and deselect methods.
        cell->setSelected(selected_.count(indexPath) > 0);
        // Cells lie behind the section headers, in row order, so that the tree and what a person
        // sees read from the top row down.
        long index = backgroundView_ ? 1 : 0;
        for (const auto& [path, shown] : visible_) {
            if (path < indexPath && shown && shown != cell && shown->superview() == this)
                ++index;
        }
        insertSubviewAtIndex(cell, index);
        // willDisplay is sent only when a cell is attached, not on each retile.
        if (auto delegate = delegate_.lock())
            delegate->tableViewWillDisplayCellForRowAtIndexPath(this, cell.get(), indexPath);
    }
    cell->layoutIfNeeded();
}

void UITableView::tile()
{
    // The flag stops a nested tile() started from a data source or delegate callback, and
    // keepAlive holds the table until this call returns even if a callback drops its last other
    // owner.
    if (tiling_ || !loaded_)
        return;
    tiling_ = true;
    auto keepAlive = sharedAs<UITableView>();
    double top = bounds().minY();
    double bottom = bounds().maxY();
    // The overlap is strict: a header or footer of zero height never counts as in view.
    auto inView = [&](double y, double height) { return height > 0 && y < bottom && y + height > top; };
    // A row of no height still gets its cell when it lies within the rows in view.
    auto rowInView = [&](double y, double height) { return inView(y, height) || (height <= 0 && y >= top && y < bottom); };

    std::vector<NSIndexPath> wanted;
    for (long s = 0; s < long(sections_.size()); ++s) {
        const Section& section = sections_[size_t(s)];
        // Starts at the first row reaching the visible top, found by bisection, and stops at the
        // first row whose top is at or below the visible bottom.
        for (size_t r = section.firstRowReaching(top); r < section.rowTops.size() && section.rowTops[r] < bottom; ++r) {
            if (rowInView(section.rowTops[r], section.rowHeights[r]))
                wanted.push_back({s, long(r)});
        }
    }
    // Rows that left the view are pooled before any new cell is asked for, so the data source's
    // dequeue calls can reuse them straight away.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (contains(wanted, it->first)) {
            ++it;
            continue;
        }
        enqueue(it->second);
        it = visible_.erase(it);
    }
    auto dataSource = dataSource_.lock();
    for (NSIndexPath path : wanted) {
        auto& cell = visible_[path];
        if (!cell && dataSource) {
            // Only rows without a shown cell are asked for. A null cell from the data source is
            // logged and replaced by a blank cell.
            cell = dataSource->tableViewCellForRowAtIndexPath(this, path);
            if (!cell) {
                std::fprintf(stderr, "UITableView: the data source gave no cell for row %s\n", path.description().c_str());
                cell = std::make_shared<UITableViewCell>();
            }
        }
        if (cell)
            placeCell(path, cell);
    }

    // Section headers and footers in view; made anew each time they come into view.
    auto delegate = delegate_.lock();
    for (long s = 0; s < long(sections_.size()); ++s) {
        const Section& section = sections_[size_t(s)];
        for (bool footer : {false, true}) {
            double y = footer ? section.bottom() - section.footerHeight : section.top;
            double height = footer ? section.footerHeight : section.headerHeight;
            auto key = std::make_pair(s, footer);
            // A header or footer leaving the view is detached and forgotten, so it is asked for
            // again when it comes back into view.
            if (!inView(y, height)) {
                if (auto it = headers_.find(key); it != headers_.end()) {
                    it->second->removeFromSuperview();
                    headers_.erase(it);
                }
                continue;
            }
            auto& view = headers_[key];
            // A delegate view comes first; a header without one falls back to a label with its
            // title, and a footer has no fallback.
            if (!view && delegate)
                view = footer ? delegate->tableViewViewForFooterInSection(this, s) : delegate->tableViewViewForHeaderInSection(this, s);
            if (!view && !footer && dataSource) {
                std::string title = dataSource->tableViewTitleForHeaderInSection(this, s);
                if (!title.empty()) {
                    auto label = std::make_shared<UILabel>();
                    label->setText(title);
                    view = label;
                }
            }
            // No view and no title: the empty entry is erased so headers_ holds only views that
            // are shown.
            if (!view) {
                headers_.erase(key);
                continue;
            }
            view->setFrame(CGRectMake(0, y, bounds().width(), height));
            if (view->superview() != this)
                addSubview(view);
        }
    }
    // The background view follows the bounds, so it covers the visible area at every scroll
    // position.
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    placeSectionIndex();
    tiling_ = false;
}

void UITableView::beginUpdates()
{
    // Batches nest: only the outermost begin clears the pending changes.
    if (updateDepth_++ == 0)
        updates_ = {};
}

void UITableView::endUpdates()
{
    // An endUpdates() without a matching begin is ignored, inner ends only count down, and the
    // outermost end applies the batch.
    if (updateDepth_ == 0 || --updateDepth_ > 0)
        return;
    applyUpdates();
}

template <typename T> void UITableView::addToBatch(std::vector<T>& list, const std::vector<T>& items)
{
    // Outside a batch, a single call becomes a batch of its own: the depth goes from 0 to 1, the
    // items are appended, and the batch is applied at once. Inside a batch the items are only
    // appended.
    beginUpdates();
    list.insert(list.end(), items.begin(), items.end());
    endUpdates();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    addToBatch(updates_.inserts, paths);
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    addToBatch(updates_.deletes, paths);
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    addToBatch(updates_.reloads, paths);
}

void UITableView::insertSections(const std::vector<long>& sections, UITableViewRowAnimation)
{
    addToBatch(updates_.insertedSections, sections);
}

void UITableView::deleteSections(const std::vector<long>& sections, UITableViewRowAnimation)
{
    addToBatch(updates_.deletedSections, sections);
}

void UITableView::reloadSections(const std::vector<long>& sections, UITableViewRowAnimation)
{
    addToBatch(updates_.reloadedSections, sections);
}

// Returns an empty string when the batch agrees with the data source's new counts, and otherwise a
// message. It fills sectionMap with the new index of each old section, or -1 for a deleted
// section.
std::string UITableView::checkUpdates(const std::vector<long>& newCounts, std::vector<long>& sectionMap) const
{
    const Updates& u = updates_;
    long oldSections = long(sections_.size());
    long newSections = long(newCounts.size());
    auto outside = [](const std::vector<long>& list, long count) {
        return std::any_of(list.begin(), list.end(), [&](long s) { return s < 0 || s >= count; });
    };
    // Deleted and reloaded sections are old indices and inserted sections are new ones; duplicates
    // are checked only among deletes and inserts.
    if (outside(u.deletedSections, oldSections) || outside(u.reloadedSections, oldSections) ||
        outside(u.insertedSections, newSections) || hasDuplicates(u.deletedSections) || hasDuplicates(u.insertedSections))
        return "a section to insert, delete or reload does not exist";
    // Example: 3 old sections with 1 deleted and 2 inserted must give 4 sections.
    long expectedSections = oldSections - long(u.deletedSections.size()) + long(u.insertedSections.size());
    if (newSections != expectedSections)
        return "the data source reports " + std::to_string(newSections) + " sections, but " +
               std::to_string(oldSections) + " sections with " + std::to_string(u.insertedSections.size()) +
               " inserted and " + std::to_string(u.deletedSections.size()) + " deleted make " +
               std::to_string(expectedSections);
    sectionMap.assign(size_t(oldSections), -1);
    for (long s = 0; s < oldSections; ++s) {
        // Example: 3 old sections, deleted {1} and inserted {0} give a map of {1,-1,2}.
        if (!contains(u.deletedSections, s))
            sectionMap[size_t(s)] = shiftIndex(s, u.deletedSections, u.insertedSections);
    }
    for (const auto* list : {&u.deletes, &u.reloads}) {
        for (NSIndexPath path : *list) {
            // Deleted and reloaded rows are old positions, so they are checked against the
            // geometry measured before the batch.
            if (!validRow(path))
                return "row " + path.description() + " to delete or reload does not exist";
        }
    }
    for (NSIndexPath path : u.inserts) {
        // Inserted rows are new positions, so they are checked against the counts the data source
        // now reports.
        if (path.section < 0 || path.section >= newSections || path.row < 0 || path.row >= newCounts[size_t(path.section)])
            return "row " + path.description() + " to insert is beyond the rows the data source reports";
    }
    // A row reloaded twice is allowed; inserting or deleting the same row twice is not.
    if (hasDuplicates(u.deletes) || hasDuplicates(u.inserts))
        return "a row is inserted or deleted twice";
    // Each surviving section that is not reloaded must end with its old count, minus its deletes,
    // plus the inserts into its new index. Example: 5 rows with 2 deleted and 1 inserted must
    // report 4.
    for (long s = 0; s < oldSections; ++s) {
        long target = sectionMap[size_t(s)];
        if (target < 0 || contains(u.reloadedSections, s))
            continue;
        long deleted = long(std::count_if(u.deletes.begin(), u.deletes.end(), [&](NSIndexPath p) { return p.section == s; }));
        long inserted = long(std::count_if(u.inserts.begin(), u.inserts.end(), [&](NSIndexPath p) { return p.section == target; }));
        long expected = numberOfRowsInSection(s) - deleted + inserted;
        if (newCounts[size_t(target)] != expected)
            return "the data source reports " + std::to_string(newCounts[size_t(target)]) + " rows in section " +
                   std::to_string(target) + ", but " + std::to_string(numberOfRowsInSection(s)) + " rows with " +
                   std::to_string(inserted) + " inserted and " + std::to_string(deleted) + " deleted make " +
                   std::to_string(expected);
    }
    return {};
}

void UITableView::applyUpdates()
{
    lastUpdateError_.clear();
    auto dataSource = dataSource_.lock();
    // Before the first load the batch is simply dropped. A loaded table without a data source
    // reloads, which empties it.
    if (!loaded_ || !dataSource) {
        updates_ = {};
        if (loaded_)
            reloadData();
        return;
    }
    long sectionCount = std::max(0L, dataSource->numberOfSectionsInTableView(this));
    std::vector<long> newCounts;
    for (long s = 0; s < sectionCount; ++s)
        newCounts.push_back(std::max(0L, dataSource->tableViewNumberOfRowsInSection(this, s)));
    std::vector<long> sectionMap;
    // The data source is asked for all new counts once, before any check. A batch that does not
    // add up is logged, kept in lastUpdateError_, and replaced by a full reload.
    std::string error = checkUpdates(newCounts, sectionMap);
    if (!error.empty()) {
        lastUpdateError_ = error;
        std::fprintf(stderr, "UITableView: invalid batch update: %s; all rows are reloaded\n", error.c_str());
        reloadData();
        return;
    }
    // The batch is copied and then cleared, so mapPath keeps working from the copy while anything
    // started during the relayout begins from an empty batch.
    const Updates u = updates_;
    updates_ = {};
    // Gives the new path of a row that survives unchanged. Rows in deleted or reloaded sections,
    // and deleted or reloaded rows, give none. Example: old (0,5) with delete (0,1) and insert
    // (0,0) moves to 4 and then back to (0,5).
    auto mapPath = [&](NSIndexPath path) -> std::optional<NSIndexPath> {
        long section = sectionMap[size_t(path.section)];
        if (section < 0 || contains(u.reloadedSections, path.section) || contains(u.deletes, path) ||
            contains(u.reloads, path))
            return std::nullopt;
        std::vector<long> removed, added;
        for (NSIndexPath p : u.deletes) {
            if (p.section == path.section)
                removed.push_back(p.row);
        }
        for (NSIndexPath p : u.inserts) {
            if (p.section == section)
                added.push_back(p.row);
        }
        return NSIndexPath{section, shiftIndex(path.row, removed, added)};
    };
    // Surviving cells are re-keyed by their new paths; the others are pooled, so tile() asks the
    // data source for their rows afresh.
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> kept;
    for (auto& [path, cell] : visible_) {
        if (auto moved = mapPath(path))
            kept[*moved] = cell;
        else
            enqueue(cell);
    }
    visible_ = std::move(kept);
    std::set<NSIndexPath> selected;
    // The selection moves with the rows; deleted and reloaded rows lose their selection.
    for (NSIndexPath path : selected_) {
        if (auto moved = mapPath(path))
            selected.insert(*moved);
    }
    selected_ = std::move(selected);
    // Every header view is dropped, since sections may have moved; tile() asks for them again.
    for (auto& [key, view] : headers_)
        view->removeFromSuperview();
    headers_.clear();
    // An empty batch is how a screen asks for every height again.
    bool rowsOnly = u.insertedSections.empty() && u.deletedSections.empty() && u.reloadedSections.empty();
    // Only a batch with row changes and no section changes gets the partial relayout; section
    // changes and the empty batch measure everything again.
    if (rowsOnly && !(u.inserts.empty() && u.deletes.empty() && u.reloads.empty()))
        relayoutRows(u);
    else
        computeLayout();
    // Index titles are read again because sections may have been added or removed.
    reloadSectionIndexTitles();
    tile();
}

// Rows and geometry

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath indexPath) const
{
    // Only rows with a shown cell have one; rows out of view give null.
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    // The cells come out in index path order because visible_ is a map keyed by path.
    for (const auto& [path, cell] : visible_)
        cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const
{
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : visible_)
        paths.push_back(path);
    return paths;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const
{
    // Linear scan over the shown cells, matched by pointer; a cell not shown gives none.
    for (const auto& [path, shown] : visible_) {
        if (shown.get() == cell)
            return path;
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const
{
    for (long s = 0; s < long(sections_.size()); ++s) {
        const Section& section = sections_[size_t(s)];
        // Only y is used. A point in a header, footer or gap, or a row of zero height, gives none;
        // the bisection skips the rows above the point.
        for (size_t r = section.firstRowReaching(point.y); r < section.rowTops.size() && section.rowTops[r] <= point.y; ++r) {
            if (point.y < section.rowTops[r] + section.rowHeights[r])
                return NSIndexPath{s, long(r)};
        }
    }
    return std::nullopt;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath indexPath) const
{
    // A row that does not exist gives CGRectZero; a row that does spans the table's full width.
    if (!validRow(indexPath))
        return CGRectZero;
    const Section& section = sections_[size_t(indexPath.section)];
    return CGRectMake(0, section.rowTops[size_t(indexPath.row)], bounds().width(), section.rowHeights[size_t(indexPath.row)]);
}

CGRect UITableView::rectForHeaderInSection(long section) const
{
    if (section < 0 || section >= long(sections_.size()))
        return CGRectZero;
    const Section& s = sections_[size_t(section)];
    return CGRectMake(0, s.top, bounds().width(), s.headerHeight);
}

UIView* UITableView::headerViewForSection(long section) const
{
    // Only a header shown right now is found; an off-screen header or a section without a header
    // view gives null.
    auto it = headers_.find({section, false});
    return it == headers_.end() ? nullptr : it->second.get();
}

// Selection

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const
{
    if (selected_.empty())
        return std::nullopt;
    // With several rows marked, this is the lowest index path in the set's order.
    return *selected_.begin();
}

void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                                       UITableViewScrollPosition position)
{
    // Iterates over a copy because deselecting erases from selected_. Programmatic selection sends
    // no delegate calls, and a null or invalid path leaves nothing selected.
    for (NSIndexPath path : std::set<NSIndexPath>(selected_))
        deselectRowAtIndexPath(path, animated);
    if (!indexPath || !validRow(*indexPath))
        return;
    selected_.insert(*indexPath);
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath indexPath, bool animated)
{
    selected_.erase(indexPath);
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
}

void UITableView::selectByUser(NSIndexPath indexPath)
{
    auto delegate = delegate_.lock();
    // The delegate may redirect the selection to another row or cancel it by returning none.
    std::optional<NSIndexPath> target = delegate ? delegate->tableViewWillSelectRowAtIndexPath(this, indexPath) : indexPath;
    if (!target || !validRow(*target))
        return;
    // Every other selected row is deselected with didDeselect. The target keeps its place if it
    // was already selected, and didSelect is still sent.
    for (NSIndexPath path : std::set<NSIndexPath>(selected_)) {
        if (path == *target)
            continue;
        deselectRowAtIndexPath(path, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(this, path);
    }
    selected_.insert(*target);
    if (auto cell = cellForRowAtIndexPath(*target))
        cell->setSelected(true, false);
    if (delegate)
        delegate->tableViewDidSelectRowAtIndexPath(this, *target);
}

void UITableView::setEditing(bool editing, bool)
{
    // Setting the same mode does nothing. Switching mode clears the selection without delegate
    // calls; the animated flag is not used.
    if (editing == editing_)
        return;
    editing_ = editing;
    for (NSIndexPath path : std::set<NSIndexPath>(selected_))
        deselectRowAtIndexPath(path, false);
}

// Whether a touch on the row marks it among several: in editing mode, on an editable row whose
// editing style is the check mark.
bool UITableView::marksSeveral(NSIndexPath indexPath)
{
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    if (!editing_ || (source && !source->tableViewCanEditRowAtIndexPath(this, indexPath)))
        return false;
    int64_t style = delegate ? delegate->tableViewEditingStyleForRowAtIndexPath(this, indexPath)
                             : UITableViewCellEditingStyleDelete;
    // Only the style with both the delete and insert bits marks several rows. Without a delegate
    // the style is delete, so nothing is marked; without a data source every row counts as
    // editable.
    return style == (UITableViewCellEditingStyleDelete | UITableViewCellEditingStyleInsert);
}

void UITableView::toggleMarkByUser(NSIndexPath indexPath)
{
    auto delegate = delegate_.lock();
    // Unmarking a row sends didDeselect without asking willSelect first.
    if (selected_.count(indexPath)) {
        deselectRowAtIndexPath(indexPath, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(this, indexPath);
        return;
    }
    std::optional<NSIndexPath> target = delegate ? delegate->tableViewWillSelectRowAtIndexPath(this, indexPath) : indexPath;
    // A redirect onto a row that is already marked does nothing; other marks are kept, since
    // marking is cumulative.
    if (!target || !validRow(*target) || selected_.count(*target))
        return;
    selected_.insert(*target);
    if (auto cell = cellForRowAtIndexPath(*target))
        cell->setSelected(true, false);
    if (delegate)
        delegate->tableViewDidSelectRowAtIndexPath(this, *target);
}

void UITableView::touchesEnded(const UITouch& touch)
{
    if (!allowsSelection_)
        return;
    auto path = indexPathForRowAtPoint(touch.locationInView(this));
    if (!path)
        return;
    // In editing mode, a touch on a row that does not mark several rows is ignored.
    if (marksSeveral(*path))
        toggleMarkByUser(*path);
    else if (!editing_)
        selectByUser(*path);
}

// Scrolling

void UITableView::scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated)
{
    if (!validRow(indexPath)) {
        std::fprintf(stderr, "UITableView: cannot scroll to row %s, which does not exist\n", indexPath.description().c_str());
        return;
    }
    CGRect row = rectForRowAtIndexPath(indexPath);
    CGPoint offset = contentOffset();
    double height = bounds().height();
    double y = offset.y;
    // With None the table scrolls as little as possible. Example: a row spanning 500 to 544,
    // offset 0, height 480 gives y = 64; a row already in view leaves y unchanged.
    switch (position) {
    case UITableViewScrollPosition::Top: y = row.minY(); break;
    case UITableViewScrollPosition::Bottom: y = row.maxY() - height; break;
    case UITableViewScrollPosition::Middle: y = row.midY() - height / 2; break;
    case UITableViewScrollPosition::None:
        if (row.minY() < offset.y)
            y = row.minY();
        else if (row.maxY() > offset.y + height)
            y = row.maxY() - height;
        break;
    }
    // Clamped to the scrollable range, so a row near the top or the end cannot pull the content
    // past its edge.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({offset.x, y}, animated);
}

void UITableView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    // The first layout after a data source change loads everything.
    if (!loaded_) {
        reloadData();
        return;
    }
    // The width follows the bounds while the measured content height is kept.
    setContentSize({bounds().width(), contentSize().height});
    tile();
}

void UITableView::contentOffsetChanged()
{
    // Each scroll re-tiles, attaching the rows that come into view and pooling those that leave.
    tile();
}

void UITableView::descriptionExtras(std::vector<std::string>& extras) const
{
    UIScrollView::descriptionExtras(extras);
    if (style_ == UITableViewStyle::Grouped)
        extras.push_back("grouped");
    std::string rows;
    // Per-section row counts, comma-joined, e.g. "rows=3,0,5", or "rows=none" when there are no
    // sections.
    for (long s = 0; s < long(sections_.size()); ++s)
        rows += (s ? "," : "") + std::to_string(numberOfRowsInSection(s));
    extras.push_back("rows=" + (rows.empty() ? std::string("none") : rows));
}
