#pragma once

// An article of the home table in its normal form (layout 1): the picture on the left, the title as
// plain text beside it. The layout is the cell's interface file, built in code by fromNib.
// Ownership and thread as for HomePageArticleCell.

#include "app/home/HomePageArticleCell.h"
#include "platform/foundation/Value.h"

class HomePageProductNormalCell : public HomePageArticleCell {
public:
    // The cell of the interface file "HomePageProductNormalCell", awoken.
    static std::shared_ptr<HomePageProductNormalCell> fromNib();
    explicit HomePageProductNormalCell(std::string reuseIdentifier = "HomePageProductNormalCell");

    // trunc(H x 214 / 1280).
    static double getHeightWithObject(const Value& object = {});

    void initWithModel(const std::shared_ptr<ArticleModel>& article) override;
};
