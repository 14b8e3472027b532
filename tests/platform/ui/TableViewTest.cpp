/*
 * Exercises a table view against ListSource, which is both data source and delegate. Its sections
 * vector supplies the row counts and texts, every row is 100 high and only section 1 has a header.
 * It records selections, deselections, cell requests and the cells the fixture's Row factory
 * makes. Tests change sections first and only then tell the table, through layoutIfNeeded,
 * reloadData or inserts, deletes and reloads, singly or batched. They compare the rows shown, the
 * rectangles and lastUpdateError with the data. Some tests subclass ListSource to change heights
 * or to record which heights are asked for.
 */
#include "UiTestSupport.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"

namespace {

// Rows of texts per section; cells come from the registered factory and show their row's text.
class ListSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Counts come straight from sections, so a test must change sections before telling the table
    // of a change, or the table reads the new counts early.
    long numberOfSectionsInTableView(UITableView*) override { return long(sections.size()); }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override { return long(sections[size_t(section)].size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath path) override
    {
        // Each cell is dequeued for Row, so cellRequests counts requests, while cellsMade, bumped
        // by the factory, counts only cells that were not reused.
        auto cell = table->dequeueReusableCellWithIdentifierForIndexPath("Row", path);
        cell->textLabel()->setText(sections[size_t(path.section)][size_t(path.row)]);
        ++cellRequests;
        return cell;
    }
    // Fixed at 100, so in one section row r spans r × 100 to r × 100 + 100, the figures the
    // scrolling test relies on.
    double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath) override { return 100; }
    // A view is returned for every section, but only section 1 gets height for it: 40, while 0
    // leaves section 0 without a header.
    double tableViewHeightForHeaderInSection(UITableView*, long section) override { return section == 1 ? 40 : 0; }
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long) override
    {
        auto header = std::make_shared<UILabel>();
        header->setText("推荐");
        return header;
    }
    // Both lists record only what the table reports; the tests show that selections made in code
    // add nothing here.
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath path) override { selections.push_back(path); }
    void tableViewDidDeselectRowAtIndexPath(UITableView*, NSIndexPath path) override { deselections.push_back(path); }
    // fixedRow starts at -1,-1, which matches no row, so every row is editable until a test sets
    // it.
    bool tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath path) override { return path != fixedRow; }
    // Returns editingStyle as set; the editing test ORs delete and insert together to get
    // check-mark rows.
    int64_t tableViewEditingStyleForRowAtIndexPath(UITableView*, NSIndexPath) override { return editingStyle; }
    // An empty list gives no section index at all.
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return indexTitles; }

    std::vector<std::vector<std::string>> sections;
    std::vector<NSIndexPath> selections;
    std::vector<NSIndexPath> deselections;
    int64_t editingStyle = UITableViewCellEditingStyleDelete;
    NSIndexPath fixedRow{-1, -1};  // a row that cannot be edited
    std::vector<std::string> indexTitles;
    int cellRequests = 0;
    int cellsMade = 0;
};

class TableViewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen = controller("List");
        show(screen);
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 617));
        // Each run of the factory bumps cellsMade, so the count shows how many cells the table
        // made rather than reused.
        table->registerClass([this](const std::string& id) {
            ++source->cellsMade;
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, id);
        }, "Row");
        table->setDataSource(source);
        table->setDelegate(source);
        // 617 high, so at offset 0 rows 0 to 6 meet the view, the last one only in part.
        screen->view()->addSubview(table);
    }

    // The texts of the rows in view, in row order.
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (NSIndexPath path : table->indexPathsForVisibleRows())
            texts.push_back(table->cellForRowAtIndexPath(path)->textLabel()->text());
        return texts;
    }

    // numbered(3) gives row 0, row 1, row 2; with the prefix a it gives a0, a1, a2.
    static std::vector<std::string> numbered(int count, const std::string& prefix = "row ")
    {
        std::vector<std::string> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(prefix + std::to_string(i));
        return rows;
    }

    std::shared_ptr<RecordingController> screen;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
    SimulatedUser user;
};

} // namespace

TEST_F(TableViewTest, OnlyRowsInViewHaveCellsAndScrolledAwayCellsAreReused)
{
    source->sections = {numbered(50)};
    // 50 rows of 100 make 5000 of content, and the seven rows in view take seven new cells.
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(0), 50);
    EXPECT_EQ(table->contentSize().height, 5000);
    EXPECT_EQ(shownTexts(), numbered(7));
    EXPECT_EQ(source->cellsMade, 7);

    // At offset 2000 row 20 is at the top and 2617 reaches into row 26.
    user.scroll(table.get(), {0, 2000});
    EXPECT_EQ(shownTexts().front(), "row 20");
    EXPECT_EQ(shownTexts().back(), "row 26");
    // On the way, 617 points show up to 8 rows of 100; every further row reuses a cell that left.
    EXPECT_EQ(source->cellsMade, 8) << "the rows that came into view reuse the cells that left";

    // Bottom puts row 49's bottom at the view's bottom: 5000 - 617 = 4383.
    table->scrollToRowAtIndexPath({0, 49}, UITableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->contentOffset().y, 5000 - 617);
    EXPECT_EQ(shownTexts().back(), "row 49");
    table->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 5000 - 617) << "a row that does not exist moves nothing";
    // Top for row 48 would need 4800, past the largest offset of 4383, so the offset stays clamped
    // at 4383.
    table->scrollToRowAtIndexPath({0, 48}, UITableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 5000 - 617) << "the offset stays within the content";
}

TEST_F(TableViewTest, BatchUpdatesKeepRowsAndDataInStep)
{
    // The selection sits on row 2, which the batch reloads; cellOfB is kept to show that an
    // untouched row keeps its cell.
    source->sections = {{"a", "b", "c"}};
    table->layoutIfNeeded();
    auto cellOfB = table->cellForRowAtIndexPath({0, 1});
    table->selectRowAtIndexPath(NSIndexPath{0, 2}, false, UITableViewScrollPosition::None);

    // Three rows, minus one deleted and plus two inserted, make the four the data now reports.
    source->sections = {{"new", "b", "c2", "d"}};
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({{0, 0}, {0, 3}}, UITableViewRowAnimation::Fade);
    table->reloadRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3) << "nothing changes before the batch ends";
    table->endUpdates();

    // An empty error string means the table found the batch consistent with the data.
    EXPECT_EQ(table->lastUpdateError(), "");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"new", "b", "c2", "d"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), cellOfB) << "an unchanged row keeps its cell";
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "the selected row was reloaded";

    table->selectRowAtIndexPath(NSIndexPath{0, 3}, false, UITableViewScrollPosition::None);
    // Outside a batch a single delete applies at once; removing row 0 moves the selection from row
    // 3 to row 2.
    source->sections[0].erase(source->sections[0].begin());
    table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Automatic);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2})) << "the selection moves with its row";
}

// A batch asks only for the heights of the rows it inserts or reloads, and lays the rows out as a
// full reload would; an empty batch asks for every height again.
TEST_F(TableViewTest, ABatchMeasuresOnlyItsRowsAndLaysOutAsAReloadWould)
{
    // Heights of ten per character give each row its own height, so a wrong row in a batch would
    // shift every rectangle after it.
    struct Measured : ListSource {
        double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath path) override
        {
            asked.push_back(path);
            return 10.0 * double(sections[size_t(path.section)][size_t(path.row)].size());
        }
        std::vector<NSIndexPath> asked;
    };
    auto measured = std::make_shared<Measured>();
    measured->sections = {{"a", "bb", "ccc"}, {"dddd", "e"}};
    table->setDataSource(measured);
    table->setDelegate(measured);
    table->layoutIfNeeded();

    // Against the old data, a is deleted, xxxxx, yy and zzzzzz are inserted, and row 0.2 is
    // reloaded from ccc to cc; only those four rows should be measured.
    measured->sections = {{"xxxxx", "bb", "cc", "yy"}, {"dddd", "e", "zzzzzz"}};
    measured->asked.clear();
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::None);
    table->insertRowsAtIndexPaths({{0, 0}, {0, 3}, {1, 2}}, UITableViewRowAnimation::None);
    table->reloadRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimation::None);
    table->endUpdates();
    ASSERT_EQ(table->lastUpdateError(), "");
    // Sorted because only which rows are measured is checked, not in what order.
    std::sort(measured->asked.begin(), measured->asked.end());
    EXPECT_EQ(measured->asked, (std::vector<NSIndexPath>{{0, 0}, {0, 2}, {0, 3}, {1, 2}}));

    // The rectangles after the batch are compared, row by row and with the content size, against
    // those after a full reload of the same data.
    std::vector<CGRect> batched;
    for (long s = 0; s < 2; ++s) {
        for (long r = 0; r < table->numberOfRowsInSection(s); ++r)
            batched.push_back(table->rectForRowAtIndexPath({s, r}));
    }
    CGSize batchedSize = table->contentSize();
    table->reloadData();
    std::vector<CGRect> reloaded;
    for (long s = 0; s < 2; ++s) {
        for (long r = 0; r < table->numberOfRowsInSection(s); ++r)
            reloaded.push_back(table->rectForRowAtIndexPath({s, r}));
    }
    EXPECT_EQ(batched, reloaded);
    EXPECT_EQ(batchedSize, table->contentSize());

    measured->asked.clear();
    // Now 4 + 3 rows, so the 7 asks of an empty batch cover each row once.
    table->beginUpdates();
    table->endUpdates();
    EXPECT_EQ(measured->asked.size(), 7u) << "an empty batch measures every row";
}

TEST_F(TableViewTest, AMismatchedBatchIsAClearErrorAndTheTableReloads)
{
    source->sections = {{"a", "b"}, {"x"}};
    table->layoutIfNeeded();

    // Each case sets mismatched data and runs one update outside a batch, then expects the exact
    // error. The table must still reload to match the data, so its counts and first shown row
    // follow c.data.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> data;
        std::function<void()> update;
        std::string error;
    };
    // The table starts with 2 rows in section 0 and 2 sections. A reload inserts and deletes
    // nothing, so 2 rows are expected while the data says 3. Deleting 0.0 suits section 0 but
    // still expects 2 sections against the 1 reported.
    std::vector<Case> cases = {
        {"insert without new data", {{"a", "b"}, {"x"}}, [&] { table->insertRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimation::Fade); },
         "row 0.2 to insert is beyond the rows the data source reports"},
        {"data grew without an insert", {{"a", "b", "c"}, {"x"}}, [&] { table->reloadRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade); },
         "the data source reports 3 rows in section 0, but 2 rows with 0 inserted and 0 deleted make 2"},
        {"delete of a row that is not there", {{"a"}, {"x"}}, [&] { table->deleteRowsAtIndexPaths({{0, 5}}, UITableViewRowAnimation::Fade); },
         "row 0.5 to delete or reload does not exist"},
        {"section count", {{"a"}}, [&] { table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade); },
         "the data source reports 1 sections, but 2 sections with 0 inserted and 0 deleted make 2"},
    };
    for (const Case& c : cases) {
        source->sections = c.data;
        c.update();
        EXPECT_EQ(table->lastUpdateError(), c.error) << c.name;
        EXPECT_EQ(table->numberOfSections(), long(c.data.size())) << c.name;
        EXPECT_EQ(table->numberOfRowsInSection(0), long(c.data[0].size())) << c.name;
        EXPECT_EQ(shownTexts().front(), c.data[0][0]) << c.name;
        // Back to two sections of 2 and 1 rows, reloaded so the next case starts from the same
        // table.
        source->sections = {{"a", "b"}, {"x"}};
        table->reloadData();
    }
}

TEST_F(TableViewTest, ATouchOnARowSelectsItButATouchOnAButtonInItDoesNot)
{
    source->sections = {{"a", "b"}, {"c"}};
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 200, 375, 40));
    ASSERT_NE(table->headerViewForSection(1), nullptr);

    // Touching the text c selects row 1.0; the delegate hears of it once and the cell shows it as
    // selected.
    EXPECT_TRUE(user.tapText("c"));
    EXPECT_EQ(source->selections, (std::vector<NSIndexPath>{{1, 0}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 0})->isSelected());

    int buttonTaps = 0;
    // A button inside row 0.0's content view takes the touch itself: its action runs and the
    // delegate still has one selection.
    auto button = std::make_shared<UIButton>(CGRectMake(300, 30, 60, 40));
    button->setTitle("删除", UIControlStateNormal);
    button->addTarget(nullptr, [&](UIControl*) { ++buttonTaps; }, UIControlEventTouchUpInside);
    table->cellForRowAtIndexPath({0, 0})->contentView()->addSubview(button);
    EXPECT_TRUE(user.tap(button.get()));
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(source->selections.size(), 1u);

    // Selections by code tell the delegate nothing.
    table->selectRowAtIndexPath(NSIndexPath{0, 1}, false, UITableViewScrollPosition::None);
    EXPECT_EQ(source->selections.size(), 1u);
    EXPECT_TRUE(user.sees("row 1.0: c")) << user.screenText();
    EXPECT_TRUE(user.sees("推荐"));
}

TEST_F(TableViewTest, InEditingModeCheckMarkRowsAreMarkedSeveralAtOnce)
{
    source->sections = {{"a", "b", "c", "d"}};
    table->layoutIfNeeded();
    // ASSERT_TRUE returns only from this lambda, so the caller goes on after a failed tap.
    auto tapRows = [&](std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            ASSERT_TRUE(user.tapText(text)) << text;
    };

    // Outside editing mode a touch selects one row in place of the one before.
    tapRows({"a", "b"});
    // Tapping b after a deselects a first, so the delegate hears one deselection, of 0.0.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{{0, 1}}));
    EXPECT_EQ(source->deselections, (std::vector<NSIndexPath>{{0, 0}}));

    // Entering editing mode clears the selection without a word; rows of the plain delete style
    // take no touches there.
    table->setEditing(true, true);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    source->selections.clear();
    source->deselections.clear();
    tapRows({"a"});
    EXPECT_TRUE(source->selections.empty());

    // Check-mark rows are marked and unmarked one by one; a row that cannot be edited is not.
    source->editingStyle = UITableViewCellEditingStyleDelete | UITableViewCellEditingStyleInsert;
    source->fixedRow = {0, 3};
    // Tap by tap: c and a are marked, b is marked, a is unmarked, and d, the fixed row, is
    // ignored. That leaves b and c, listed in row order.
    tapRows({"c", "a", "b", "a", "d"});
    EXPECT_EQ(source->selections, (std::vector<NSIndexPath>{{0, 2}, {0, 0}, {0, 1}}));
    EXPECT_EQ(source->deselections, (std::vector<NSIndexPath>{{0, 0}}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{{0, 1}, {0, 2}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSelected());

    // Leaving editing clears the marks without telling the delegate, so deselections still holds
    // only the unmarking of a.
    table->setEditing(false, true);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
    EXPECT_EQ(source->deselections.size(), 1u);
}

TEST_F(TableViewTest, DequeueWithoutARegisteredClassGivesAPlainCell)
{
    // No factory is registered for Unknown, yet a plain cell with that identifier comes back; the
    // other dequeue gives null for Row while no Row cell waits for reuse.
    auto cell = table->dequeueReusableCellWithIdentifierForIndexPath("Unknown", {0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "Unknown");
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Row"), nullptr);
}

TEST_F(TableViewTest, ARowOfNoHeightStillGetsItsCellAndTakesNoRoom)
{
    struct FlatSecondRow : ListSource {
        // Row 1 is 0 high: it still gets a cell and counts as shown, row 2 starts at 100 right
        // after row 0, and the content is 200.
        double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath path) override { return path.row == 1 ? 0 : 100; }
    };
    auto flat = std::make_shared<FlatSecondRow>();
    flat->sections = {{"a", "unknown layout", "c"}};
    table->setDataSource(flat);
    table->setDelegate(flat);
    table->layoutIfNeeded();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"a", "unknown layout", "c"}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).minY(), 100);
    EXPECT_EQ(table->contentSize().height, 200);
}

// Rows of mixed heights, some of none, in two sections: at every offset the rows in view and the row
// under a point are those the rows' own rectangles say.
TEST_F(TableViewTest, RowsInViewAndUnderAPointFollowTheirRectanglesAtEveryOffset)
{
    struct MixedHeights : ListSource {
        double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath path) override
        {
            // The pattern repeats every seven rows and is shifted by three in section 1, so rows
            // of no height fall at different places in the two sections.
            const double heights[] = {44, 0, 0, 130, 7, 0, 300};
            return heights[size_t(path.row + 3 * path.section) % 7];
        }
    };
    auto mixed = std::make_shared<MixedHeights>();
    mixed->sections = {numbered(40, "a"), numbered(40, "b")};
    table->setDataSource(mixed);
    table->setDelegate(mixed);
    table->layoutIfNeeded();
    const double viewHeight = table->bounds().height();
    // Steps of 37 land at varied places within rows; the loop stops before the view would pass the
    // content's end.
    for (double offset = 0; offset + viewHeight <= table->contentSize().height; offset += 37) {
        table->setContentOffset({0, offset});
        table->layoutIfNeeded();
        std::vector<std::string> expected;
        for (long s = 0; s < 2; ++s) {
            for (long r = 0; r < 40; ++r) {
                CGRect row = table->rectForRowAtIndexPath({s, r});
                // A row with height is in view when it overlaps the visible span; a row of no
                // height counts only when its top lies at or below the offset and above the view's
                // bottom.
                bool inView = row.height() > 0 ? row.minY() < offset + viewHeight && row.maxY() > offset
                                               : row.minY() >= offset && row.minY() < offset + viewHeight;
                if (inView)
                    expected.push_back(mixed->sections[size_t(s)][size_t(r)]);
                // The point at a row's vertical middle must hit that row; rows of no height have
                // no inside and are not checked.
                CGPoint inside{10, row.minY() + row.height() / 2};
                std::optional<NSIndexPath> hit = table->indexPathForRowAtPoint(inside);
                if (row.height() > 0) {
                    ASSERT_TRUE(hit) << s << "." << r;
                    EXPECT_EQ(*hit, (NSIndexPath{s, r}));
                }
            }
        }
        ASSERT_EQ(shownTexts(), expected) << "offset " << offset;
    }
    // A point one below the content hits no row.
    EXPECT_FALSE(table->indexPathForRowAtPoint({10, table->contentSize().height + 1}));
}

// The section index: the titles beside the rows, in view wherever the list is, a tap on one scrolling
// its section (by default the one at the title's place) to the top; no titles, no index.
TEST_F(TableViewTest, TheSectionIndexStandsBesideTheRowsAndATitleScrollsToItsSection)
{
    // Three sections of five rows with no titles give no index view and no index in the screen
    // text.
    source->sections = {numbered(5, "a"), numbered(5, "b"), numbered(5, "c")};
    table->reloadData();
    EXPECT_EQ(table->sectionIndex(), nullptr);
    EXPECT_FALSE(user.sees("index:"));

    source->indexTitles = {"甲", "乙", "丙"};
    table->reloadData();
    ASSERT_NE(table->sectionIndex(), nullptr);
    EXPECT_TRUE(user.sees("index: 甲 乙 丙"));
    // The index is a 16-wide strip at the right edge, from 359 to 375, as tall as the 617-high
    // view.
    EXPECT_EQ(table->sectionIndex()->frame(), CGRectMake(375 - 16, 0, 16, 617));

    ASSERT_TRUE(user.tapText("乙"));
    EXPECT_EQ(table->contentOffset().y, 500);  // five rows of 100 above section 1
    EXPECT_EQ(table->sectionIndex()->frame().minY(), 500) << "the index moves along with the part in view";
    EXPECT_EQ(shownTexts().front(), "b0");
    // Rows under the index are still rows: a tap beside it selects one.
    ASSERT_TRUE(user.tap(table->cellForRowAtIndexPath({1, 0}).get()));
    EXPECT_EQ(source->selections.back(), (NSIndexPath{1, 0}));

    // Clearing the titles and reloading removes the index again.
    source->indexTitles.clear();
    table->reloadData();
    EXPECT_EQ(table->sectionIndex(), nullptr);
    EXPECT_FALSE(user.sees("index:"));
}
