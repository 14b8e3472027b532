// The home screen over a cached payload of 1,000 articles and 100 products (pictures without
// addresses, so that the numbers are the table's and the cells' own work, not picture loads):
//  - building the table's rows: a reload and one pass over the whole content, a screen at a time,
//    as a user scrolling to the end makes (and reuses) every cell; "per_item" is the time per row;
//  - from a new screen (its model made by initWithLoadCacheData) to the first table reload with
//    the cache: making the screen, loading its view and laying the table out once.
// The first page that the screen asks for goes to a port where nothing listens; its failure is
// handled outside the timed part.

#include "HomePagePayload.h"

#include "app/home/HomePageModel.h"
#include "app/home/HomePageViewController.h"
#include "core/base/AppConfig.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIScreen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A data folder of its own holding the cached payload, removed when done.
class CachedHome {
public:
    CachedHome()
    {
        folder_ = (std::filesystem::temp_directory_path() / "corvel-bench-XXXXXX").string();
        if (!mkdtemp(folder_.data())) {
            folder_.clear();
            return;
        }
        DataFolder::set(folder_);
        UserDefaults::resetStandard();
        AppConfig::setAppApiHost("127.0.0.1:1");
        StorageCenter::sharedInstance().setObject(HomePagePayload::payload(""), HomePageModel::cacheKey,
                                                  StorageCenter::appType);
    }
    ~CachedHome()
    {
        RunLoop::main().runUntilIdle();
        UserDefaults::resetStandard();
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    bool ready() const { return !folder_.empty(); }

private:
    std::string folder_;
};

void BM_TableRowsFromCache(benchmark::State& state)
{
    CachedHome cache;
    if (!cache.ready()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto home = std::make_shared<HomePageViewController>();
    home->view();
    UITableView& table = *home->tableView();
    table.layoutIfNeeded();
    long rows = table.numberOfRowsInSection(0) + table.numberOfRowsInSection(1) + table.numberOfRowsInSection(2);
    if (rows != 1 + HomePagePayload::kRecommend / 2 + HomePagePayload::kArticles)
        state.SkipWithError("the cache did not show");

    for (auto _ : state) {
        table.setContentOffset({0, 0});
        table.reloadData();
        double step = table.bounds().height();
        for (double y = step; y < table.contentSize().height; y += step)
            table.setContentOffset({0, y});
        benchmark::DoNotOptimize(table.visibleCells().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    state.counters["per_item"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableRowsFromCache)->Unit(benchmark::kMillisecond);

void BM_FirstReloadFromCache(benchmark::State& state)
{
    CachedHome cache;
    if (!cache.ready()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        auto home = std::make_shared<HomePageViewController>();
        home->view();
        home->tableView()->layoutIfNeeded();
        if (home->tableView()->numberOfRowsInSection(2) != HomePagePayload::kArticles)
            state.SkipWithError("the cache did not show");

        state.PauseTiming();
        home.reset();
        RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstReloadFromCache)->Unit(benchmark::kMicrosecond);

} // namespace
