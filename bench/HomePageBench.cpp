// Building the home page's three lists from a cached payload of 1,000 articles and 100 products:
// from the payload in memory (formatCustomData), and from the store as a new home screen does it
// (initWithLoadCacheData: read, unarchive, build). The "per_item" counter is the time per record.

#include "HomePagePayload.h"

#include "app/home/HomePageModel.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using HomePagePayload::kArticles;
using HomePagePayload::kItems;
using HomePagePayload::payload;

void perItem(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
    state.counters["per_item"] =
        benchmark::Counter(double(kItems), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FormatCustomData(benchmark::State& state)
{
    const Value data = payload();
    for (auto _ : state) {
        HomePageModel model;
        benchmark::DoNotOptimize(model.formatCustomData(data));
        benchmark::DoNotOptimize(model.articleList().data());
    }
    perItem(state);
}
BENCHMARK(BM_FormatCustomData)->Unit(benchmark::kMicrosecond);

// The cache in a data folder of its own, removed afterwards.
void BM_InitWithLoadCacheData(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "corvel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    DataFolder::set(folder);
    UserDefaults::resetStandard();
    StorageCenter::sharedInstance().setObject(payload(), HomePageModel::cacheKey, StorageCenter::appType);

    for (auto _ : state) {
        auto model = HomePageModel::initWithLoadCacheData();
        if (model->articleList().size() != size_t(kArticles))
            state.SkipWithError("the cache did not load");
        benchmark::DoNotOptimize(model.get());
    }
    perItem(state);

    UserDefaults::resetStandard();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InitWithLoadCacheData)->Unit(benchmark::kMicrosecond);

} // namespace
