/*
 * Builds the cached home payload as one dictionary Value: payload() fills the "focus", "recommend"
 * and "article" arrays with records from product() and article(), and picture() gives each record
 * its "img". Each field varies with the record's index. Nothing is kept between calls, so every
 * call builds the whole payload anew.
 */
#pragma once

// The cached home payload the home benchmarks build from: 1,000 articles of both layouts (the layout
// as number and as text) and 100 products (10 banners, 90 recommended). Pictures are named by
// `imageHost`; an empty host leaves the picture addresses empty.

#include "platform/foundation/Value.h"

#include <string>

namespace HomePagePayload {

constexpr int kArticles = 1000;
constexpr int kFocus = 10;
constexpr int kRecommend = 90;
// The record count, 1,000 + 10 + 90 = 1,100, which the benchmarks divide by for their per-record
// figures.
constexpr int kItems = kArticles + kFocus + kRecommend;

inline std::string picture(const std::string& imageHost, const std::string& name)
{
    return imageHost.empty() ? std::string() : "http://" + imageHost + "/images/" + name + ".png";
}

inline Value product(int i, const std::string& imageHost)
{
    // Ids count from 10000 and the title's day count cycles through 4 to 8. For example, i = 12
    // gives id 10012 and "6日".
    return Value::dictionary({
        {"id", 10000 + i},
        {"title", "【东京】经典全景·" + std::to_string(4 + i % 5) + "日跟团游"},
        {"sub_title", "北京出发，含往返机票与4晚酒店"},
        {"img", picture(imageHost, "product-" + std::to_string(10000 + i))},
        {"img_url", "http://127.0.0.1:8080/Product/index.html?id=" + std::to_string(10000 + i)},
        {"price", "￥" + std::to_string(3999 + i) + "起"},
    });
}

inline Value article(int i, const std::string& imageHost)
{
    // An odd i gives the layout as text: "2" when i is a multiple of 3 (i = 3), otherwise "1" (i =
    // 1). An even i gives the number 1, because i % 2 is 0 there.
    Value layout = i % 2 ? Value(i % 3 ? "1" : "2") : Value(1 + i % 2);
    return Value::dictionary({
        {"id", i + 1},
        {"title", "京都旅行攻略：当地人私藏的十家小馆 " + std::to_string(i)},
        {"desc", "编辑实地走访，带你了解京都的当地人私藏的十家小馆。"},
        {"img", picture(imageHost, "article-" + std::to_string(i + 1))},
        {"url", "http://127.0.0.1:8080/Article/index.html?id=" + std::to_string(i + 1)},
        {"layout", layout},
    });
}

inline Value payload(const std::string& imageHost = "127.0.0.1:8080")
{
    Value focus = Value::Array{};
    Value recommend = Value::Array{};
    Value articles = Value::Array{};
    for (int i = 0; i < kFocus; ++i)
        focus.append(product(i, imageHost));
    // Recommended products are numbered from kFocus on, so their ids 10010 to 10099 follow the
    // banners' 10000 to 10009 with no overlap.
    for (int i = 0; i < kRecommend; ++i)
        recommend.append(product(kFocus + i, imageHost));
    for (int i = 0; i < kArticles; ++i)
        articles.append(article(i, imageHost));
    return Value::dictionary({{"focus", focus}, {"recommend", recommend}, {"article", articles}, {"hash", "h"}});
}

} // namespace HomePagePayload
