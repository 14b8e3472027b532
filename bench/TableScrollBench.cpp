// A list as long as a server may send (the booking tab's products, the destination picker's
// destinations), dragged as `corvel`'s `end` and `refresh` drag it: to the end of the list, then
// back above its top. The row counts go from a page of products to 100,000 rows, so that the
// figures show how a drag's cost grows with the list.

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Rows of 100 points showing their number, their cells reused as the booking list reuses its own.
class NumberedRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit NumberedRows(long rows) : rows_(rows) {}

    long tableViewNumberOfRowsInSection(UITableView*, long) override { return rows_; }
    double tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath) override { return 100; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath path) override
    {
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("row " + std::to_string(path.row));
        return cell;
    }

private:
    long rows_;
};

void BM_DragToTheEndAndBack(benchmark::State& state)
{
    auto rows = std::make_shared<NumberedRows>(state.range(0));
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 553));
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
    table->layoutIfNeeded();
    SimulatedUser user;
    for (auto _ : state) {
        user.scrollToEnd(table.get());
        user.pullDown(table.get(), 60);
        benchmark::DoNotOptimize(table->visibleCells().data());
    }
    if (table->contentOffset().y != 0)
        state.SkipWithError("the drag did not come back to the top");
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_DragToTheEndAndBack)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
