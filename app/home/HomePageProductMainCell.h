#pragma once

// An article of the home table in its large form (layout 2): the picture across the row, darkened
// towards its bottom by darkView, with the title over it as styled text (4 points between lines),
// sized to fit. The layout is the cell's interface file, built in code by fromNib.
// Ownership and thread as for HomePageArticleCell.

#include "app/home/HomePageArticleCell.h"
#include "platform/foundation/Value.h"

class HomePageProductMainCell : public HomePageArticleCell {
public:
    // The cell of the interface file "HomePageProductMainCell", awoken.
    static std::shared_ptr<HomePageProductMainCell> fromNib();
    explicit HomePageProductMainCell(std::string reuseIdentifier = "HomePageProductMainCell");

    // trunc(H x 348 / 1280).
    static double getHeightWithObject(const Value& object = {});

    void initWithModel(const std::shared_ptr<ArticleModel>& article) override;

    // Outlet: the shade under the title; its look is the interface file's.
    std::shared_ptr<UIImageView> darkView() const { return darkView_.lock(); }
    void setDarkView(const std::shared_ptr<UIImageView>& view) { darkView_ = view; }

private:
    std::weak_ptr<UIImageView> darkView_;
};
