/*
 * Builds an article from a payload by reading each field through the base getter, with empty text
 * as the default. "layout" is compared as text with "1", so a missing key gives the normal layout
 * and any other value gives the large one.
 */
#include "app/home/ArticleModel.h"

std::shared_ptr<ArticleModel> ArticleModel::initWithCustomData(const Value& customData)
{
    auto article = std::make_shared<ArticleModel>();
    article->aid_ = article->getValueForKey("id", customData, "");
    article->title_ = article->getValueForKey("title", customData, "");
    article->desc_ = article->getValueForKey("desc", customData, "");
    article->imageUrl_ = article->getValueForKey("img", customData, "");
    article->openUrl_ = article->getValueForKey("url", customData, "");
    bool normal = article->getValueForKey("layout", customData, "1") == "1";
    article->layoutType_ = normal ? normalLayout : largeLayout;
    return article;
}
