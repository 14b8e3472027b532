/*
 * Tests ChooseViewController. It asks its delegate for records, puts each one under one of 26
 * letter sections or "#" by the naming block, and orders each section with the comparison block.
 * The user then marks rows and the controller reports them to the delegate. Friends plays the
 * delegate: it supplies records, logs each reported choice and returns the answer that decides
 * whether done closes the screen. Tests either call the table callbacks directly or tap through
 * SimulatedUser on the real window, mostly after loading the view by view() or a push.
 */
#include "chat/views/ChooseViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

namespace {

struct Friends : ChooseViewDelegate {
    std::vector<Value> records;
    // True lets done pop the screen; false keeps it.
    std::optional<bool> answer = true;
    std::vector<std::vector<Value>> reported;

    // Hands back a copy of the current records each time it is asked.
    std::optional<std::vector<Value>> viewControllerLoadDataSource(ChooseViewController*) override { return records; }
    std::optional<bool> viewControllerDidFinishSelectedSources(ChooseViewController*,
                                                               const std::vector<Value>& chosen) override
    {
        reported.push_back(chosen);
        return answer;
    }
};

class ChooseViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setLocale("zh_CN");
        // Mixed case, a Chinese name, a digit-led name and an empty string cover letters in both
        // cases, pinyin, and the "#" fallback.
        friends->records = {"bob", "Bill", "alice", "张三", "9lives", "", "Ann"};
        chooser->setDelegate(friends);
        chooser->objectComparisonStringBlock = [](const Value& record) { return record.asString(); };
        // A plain byte comparison, so upper-case names sort before lower-case ones: "Ann" comes
        // before "alice".
        chooser->comparisonObjectSelector = [](const Value& a, const Value& b) { return a.asString() < b.asString(); };
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    void TearDown() override { window->setRootViewController(nullptr); }

    long sectionTitled(const std::string& title) const
    {
        const auto& titles = chooser->sectionTitles();
        // Gives titles.size() for an absent title, which section() then rejects through at().
        return long(std::find(titles.begin(), titles.end(), title) - titles.begin());
    }
    std::vector<Value> section(const std::string& title) const
    {
        return chooser->dataSource().at(size_t(sectionTitled(title)));
    }

    std::shared_ptr<Friends> friends = std::make_shared<Friends>();
    std::shared_ptr<ChooseViewController> chooser = std::make_shared<ChooseViewController>();
    std::shared_ptr<UINavigationController> navigation =
        std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
};

} // namespace

TEST_F(ChooseViewControllerTest, RecordsLandInTheSectionOfTheirUpperCaseNameSorted)
{
    chooser->view();
    const auto& titles = chooser->sectionTitles();
    // 26 letters from A to Z, then "#" last.
    ASSERT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles.front(), "A");
    EXPECT_EQ(titles[25], "Z");
    EXPECT_EQ(titles.back(), "#");
    ASSERT_EQ(chooser->dataSource().size(), 27u);

    EXPECT_EQ(section("A"), (std::vector<Value>{"Ann", "alice"}));
    EXPECT_EQ(section("B"), (std::vector<Value>{"Bill", "bob"}));
    EXPECT_EQ(section("Z"), (std::vector<Value>{"张三"})) << "Chinese names go by pinyin";
    // "" sorts before "9lives" under the byte comparison.
    EXPECT_EQ(section("#"), (std::vector<Value>{"", "9lives"})) << "no letter: the last section, not a crash";
    // sectionForString gives -1 for an empty string even though that record itself lands in "#".
    EXPECT_EQ(chooser->sectionForString(""), -1);
}

TEST_F(ChooseViewControllerTest, WithoutANamingBlockEverySectionStaysEmpty)
{
    chooser->objectComparisonStringBlock = nullptr;
    // With no naming block, sortRecords still returns one section per title, all of them empty.
    auto sections = chooser->sortRecords(friends->records);
    ASSERT_EQ(sections.size(), chooser->sectionTitles().size());
    for (const auto& section : sections)
        EXPECT_TRUE(section.empty());
}

TEST_F(ChooseViewControllerTest, OnlySectionsWithRecordsShowUnlessAllAreAsked)
{
    chooser->view();
    UITableView* table = chooser->tableView().get();
    long a = sectionTitled("A"), c = sectionTitled("C");
    // A section with records gets a header height of 22; an empty one gets 0 and no header view.
    // The index lists only the sections that have records.
    EXPECT_EQ(chooser->tableViewHeightForHeaderInSection(table, a), 22);
    EXPECT_EQ(chooser->tableViewHeightForHeaderInSection(table, c), 0);
    EXPECT_EQ(chooser->tableViewViewForHeaderInSection(table, c), nullptr);
    EXPECT_EQ(chooser->sectionIndexTitlesForTableView(table), (std::vector<std::string>{"A", "B", "Z", "#"}));

    // showAllIndex gives every section a header and all 27 index titles.
    chooser->showAllIndex = true;
    EXPECT_EQ(chooser->tableViewHeightForHeaderInSection(table, c), 22);
    EXPECT_NE(chooser->tableViewViewForHeaderInSection(table, c), nullptr);
    EXPECT_EQ(chooser->sectionIndexTitlesForTableView(table).size(), 27u);
}

TEST_F(ChooseViewControllerTest, DoneReportsTheRecordsInTheOrderChosen)
{
    navigation->pushViewController(chooser, false);
    UITableView* table = chooser->tableView().get();
    NSIndexPath ann{sectionTitled("A"), 0}, bill{sectionTitled("B"), 0}, zhang{sectionTitled("Z"), 0};
    // Trace: ann, bill, ann again, then zhang. Deselecting zhang and ann leaves only bill, and
    // selecting ann afterwards puts it second.
    chooser->tableViewDidSelectRowAtIndexPath(table, ann);
    chooser->tableViewDidSelectRowAtIndexPath(table, bill);
    chooser->tableViewDidSelectRowAtIndexPath(table, ann);
    chooser->tableViewDidSelectRowAtIndexPath(table, zhang);
    chooser->tableViewDidDeselectRowAtIndexPath(table, zhang);
    chooser->tableViewDidDeselectRowAtIndexPath(table, ann);
    chooser->tableViewDidSelectRowAtIndexPath(table, ann);
    EXPECT_EQ(chooser->selectedIndexPaths(), (std::vector<NSIndexPath>{bill, ann}));

    friends->answer = false;
    // Done reports the chosen records in that order. The delegate's false leaves the chooser on
    // top; true below pops it.
    chooser->doneAction();
    ASSERT_EQ(friends->reported.size(), 1u);
    EXPECT_EQ(friends->reported[0], (std::vector<Value>{"Bill", "Ann"}));
    EXPECT_EQ(navigation->viewControllers().back(), chooser) << "false keeps the screen";

    friends->answer = true;
    chooser->doneAction();
    EXPECT_NE(navigation->viewControllers().back(), chooser);
}

TEST_F(ChooseViewControllerTest, ChooseButtonTogglesSelectionModeAndConfirmsOnSecondTap)
{
    navigation->pushViewController(chooser, false);
    auto button = std::dynamic_pointer_cast<UIButton>(chooser->navigationItem().rightBarButtonItem()->customView());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(chooser->isChoosing());
    // The first tap only enters choosing mode; the second leaves it and reports once through the
    // delegate.
    chooser->chooseAction(button.get());
    EXPECT_TRUE(chooser->isChoosing());
    EXPECT_TRUE(friends->reported.empty());
    chooser->chooseAction(button.get());
    EXPECT_FALSE(chooser->isChoosing());
    EXPECT_EQ(friends->reported.size(), 1u);
}

TEST_F(ChooseViewControllerTest, WithoutADelegateTheListStaysEmptyAndDoneCloses)
{
    auto alone = std::make_shared<ChooseViewController>();
    navigation->pushViewController(alone, false);
    // Without a delegate there is nothing to load, and done still closes the screen.
    EXPECT_TRUE(alone->dataSource().empty());
    alone->doneAction();
    EXPECT_NE(navigation->viewControllers().back(), alone);
}

// The road a person takes: "choose" puts the list in editing mode, taps mark and unmark rows
// several at a time, "down" confirms them in the order they were marked.
TEST_F(ChooseViewControllerTest, SeveralRowsMarkedByTouchThenDone)
{
    // With defaultEditing the list starts in editing mode, so the first tap on choose is skipped.
    for (bool defaultEditing : {false, true}) {
        SCOPED_TRACE(defaultEditing);
        auto list = std::make_shared<ChooseViewController>();
        list->setDelegate(friends);
        list->objectComparisonStringBlock = chooser->objectComparisonStringBlock;
        list->comparisonObjectSelector = chooser->comparisonObjectSelector;
        list->defaultEditing = defaultEditing;
        navigation->pushViewController(list, false);
        friends->reported.clear();
        SimulatedUser user;
        UITableView* table = list->tableView().get();
        EXPECT_EQ(table->isEditing(), defaultEditing);
        if (!defaultEditing) {
            ASSERT_TRUE(user.tapRightBarItem());
        }
        ASSERT_TRUE(list->isChoosing());

        const auto& titles = list->sectionTitles();
        auto row = [&](const std::string& title, long index) {
            return NSIndexPath{long(std::find(titles.begin(), titles.end(), title) - titles.begin()), index};
        };
        auto tapRow = [&](NSIndexPath path) {
            // Layout comes first so the cell for the path exists. An ASSERT inside the lambda
            // returns only from the lambda, but its failure still counts.
            table->layoutIfNeeded();
            ASSERT_TRUE(user.tap(table->cellForRowAtIndexPath(path).get())) << path.description();
        };
        NSIndexPath ann = row("A", 0), bill = row("B", 0), zhang = row("Z", 0);
        // ann is tapped three times (on, off, on), so it ends last in the chosen order: bill,
        // zhang, ann. The table's own selection lists the same rows in index-path order.
        for (NSIndexPath path : {ann, bill, ann, zhang, ann})
            tapRow(path);
        EXPECT_EQ(list->selectedIndexPaths(), (std::vector<NSIndexPath>{bill, zhang, ann}));
        EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{ann, bill, zhang}));

        // The second tap on choose confirms: the delegate gets the records in chosen order, and
        // its answer true pops the list.
        ASSERT_TRUE(user.tapRightBarItem());
        ASSERT_EQ(friends->reported.size(), 1u);
        EXPECT_EQ(friends->reported[0], (std::vector<Value>{"Bill", "张三", "Ann"}));
        if (!defaultEditing) {
            EXPECT_FALSE(table->isEditing()) << "the second tap of choose leaves editing mode";
        }
        EXPECT_NE(navigation->viewControllers().back(), list);
    }
}

// The index stands beside the list with the titles of the sections that have records; a tap on a
// title brings its own section to the top, though the index leaves the empty sections out. The list
// starts below the see-through bar, so its first row can be touched.
TEST_F(ChooseViewControllerTest, TheIndexBesideTheListScrollsToTheSectionOfATappedTitle)
{
    friends->records.clear();
    // Twelve records under each of a, b and m make the list long enough to scroll; zoe alone fills
    // Z.
    for (const char* letter : {"a", "b", "m"}) {
        for (int i = 0; i < 12; ++i)
            friends->records.push_back(std::string(letter) + std::to_string(10 + i));
    }
    friends->records.push_back("zoe");
    ASSERT_TRUE(navigation->navigationBar().isTranslucent());
    navigation->pushViewController(chooser, false);
    SimulatedUser user;
    UITableView* table = chooser->tableView().get();
    window->layoutIfNeeded();
    EXPECT_EQ(chooser->view()->frame().minY(), 64);
    EXPECT_TRUE(user.sees("index: A B M Z")) << user.screenText();
    ASSERT_NE(table->sectionIndex(), nullptr);
    EXPECT_EQ(table->sectionIndex()->frame().maxX(), table->bounds().maxX()) << "at the right edge";

    ASSERT_TRUE(user.tapText("M"));
    // M is the third index title but section 12; the scroll goes by section and puts M's header at
    // the top.
    EXPECT_EQ(table->contentOffset().y, table->rectForHeaderInSection(sectionTitled("M")).minY());
    EXPECT_TRUE(user.sees("index: A B M Z")) << "the index stays in view as the list moves";
    ASSERT_TRUE(user.tapText("A"));
    EXPECT_EQ(table->contentOffset().y, 0);
    // The last section cannot come to the top: the list goes as far down as it can.
    ASSERT_TRUE(user.tapText("Z"));
    // Z's section is too short to reach the top, so the offset stops at its maximum, which is
    // still past M's header.
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
    EXPECT_GT(table->contentOffset().y, table->rectForHeaderInSection(sectionTitled("M")).minY());

    ASSERT_TRUE(user.tapText("A"));
    table->layoutIfNeeded();
    // Back at A, the first row lies below the bar and takes the tap.
    ASSERT_TRUE(user.tap(table->cellForRowAtIndexPath({sectionTitled("A"), 0}).get())) << "the first row";
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{sectionTitled("A"), 0}));
}
