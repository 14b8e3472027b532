// Building the home page's three lists from a cached payload of 1,000 articles and 100 products:
// from the payload in memory (formatCustomData), and from the store as a new home screen does it
// (initWithLoadCacheData: read, unarchive, build). The "per_item" counter is the time per record.

#include "app/HomePageModel.h"
#include "app/StorageCenter.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kArticles = 1000;
constexpr int kFocus = 10;
constexpr int kRecommend = 90;
constexpr int kItems = kArticles + kFocus + kRecommend;

Value product(int i)
{
    return Value::dictionary({
        {"id", 10000 + i},
        {"title", "【东京】经典全景·" + std::to_string(4 + i % 5) + "日跟团游"},
        {"sub_title", "北京出发，含往返机票与4晚酒店"},
        {"img", "http://127.0.0.1:8080/images/product-" + std::to_string(10000 + i) + ".png"},
        {"img_url", "http://127.0.0.1:8080/Product/index.html?id=" + std::to_string(10000 + i)},
        {"price", "￥" + std::to_string(3999 + i) + "起"},
    });
}

Value article(int i)
{
    Value layout = i % 2 ? Value(i % 3 ? "1" : "2") : Value(1 + i % 2);
    return Value::dictionary({
        {"id", i + 1},
        {"title", "京都旅行攻略：当地人私藏的十家小馆 " + std::to_string(i)},
        {"desc", "编辑实地走访，带你了解京都的当地人私藏的十家小馆。"},
        {"img", "http://127.0.0.1:8080/images/article-" + std::to_string(i + 1) + ".png"},
        {"url", "http://127.0.0.1:8080/Article/index.html?id=" + std::to_string(i + 1)},
        {"layout", layout},
    });
}

Value payload()
{
    Value focus = Value::Array{};
    Value recommend = Value::Array{};
    Value articles = Value::Array{};
    for (int i = 0; i < kFocus; ++i)
        focus.append(product(i));
    for (int i = 0; i < kRecommend; ++i)
        recommend.append(product(kFocus + i));
    for (int i = 0; i < kArticles; ++i)
        articles.append(article(i));
    return Value::dictionary({{"focus", focus}, {"recommend", recommend}, {"article", articles}, {"hash", "h"}});
}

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
