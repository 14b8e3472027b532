// The home page kept in the store ("homePageCache", a keyed archive) is read back at every start and
// shown before the service answers. The input is the archive as the store file holds it, which a
// damaged disk or another program may have changed: reading it must give the home page's lists or
// empty ones, never a crash, and every article a layout the cells know.

#include "ScratchFolder.h"

#include "app/home/HomePageModel.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdint>
#include <cstdlib>

namespace {

void readProducts(const HomePageModel::ProductList& products)
{
    for (const auto& product : products) {
        if (!product)
            std::abort();
        (void)(product->pid().size() + product->title().size() + product->subTitle().size() +
               product->bgImageUrl().size() + product->openUrl().size() + product->price().size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();
    // Written as the store writes it, then read back as a new start reads it.
    UserDefaults::standard().setObject(Value(::Data{std::vector<uint8_t>(data, data + size)}), HomePageModel::cacheKey);
    if (!UserDefaults::standard().synchronize())
        std::abort();
    UserDefaults::resetStandard();

    auto model = HomePageModel::initWithLoadCacheData();
    readProducts(model->topList());
    readProducts(model->recommendList());
    for (const auto& article : model->articleList()) {
        if (!article)
            std::abort();
        if (article->layoutType() != ArticleModel::normalLayout && article->layoutType() != ArticleModel::largeLayout)
            std::abort();
        (void)(article->aid().size() + article->title().size() + article->desc().size() + article->imageUrl().size() +
               article->openUrl().size());
    }
    return 0;
}
