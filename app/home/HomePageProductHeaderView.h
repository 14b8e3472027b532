#pragma once

// The header of the home table's articles: a light grey band 8 points high, then a white panel with
// "精彩内容". The content is built the first time the header is drawn, for the size it is drawn at.
//
// Ownership: the table owns the header; the header owns its band, panel and label. Main thread only.

#include "platform/foundation/Value.h"
#include "platform/ui/UIView.h"

class HomePageProductHeaderView : public UIView {
public:
    explicit HomePageProductHeaderView(CGRect frame = {});

    // trunc(H x 80 / 1280).
    static double getHeightWithObject(const Value& object = {});

    // Builds the content in `rect` (once).
    void drawRect(CGRect rect);

    void layoutSubviews() override;

private:
    bool drawn_ = false;
};
