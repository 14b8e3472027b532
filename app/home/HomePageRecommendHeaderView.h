#pragma once

// The header of the home table's recommended products: "人气热卖" on the left, "全部" with an arrow
// on the right; a touch ending inside "全部" calls moreButtonClickBlock. The content is built the
// first time the header is drawn, for the size it is drawn at.
//
// Ownership: the table owns the header; the header owns its label, arrow and button. Main thread only.

#include "platform/foundation/Value.h"
#include "platform/ui/UIView.h"

#include <functional>

class HomePageRecommendHeaderView : public UIView {
public:
    explicit HomePageRecommendHeaderView(CGRect frame = {});

    // 40.
    static double getHeightWithObject(const Value& object = {});

    // Builds the content in `rect` (once).
    void drawRect(CGRect rect);
    void moreButtonClick();

    const std::function<void()>& moreButtonClickBlock() const { return moreButtonClickBlock_; }
    void setMoreButtonClickBlock(std::function<void()> block) { moreButtonClickBlock_ = std::move(block); }

    void layoutSubviews() override;

private:
    std::function<void()> moreButtonClickBlock_;
    bool drawn_ = false;
};
