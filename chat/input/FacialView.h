#pragma once

// FacialView: the emoji grid of the chat's input bar, one page of 8 columns by 5 rows holding the 35
// faces row by row, with the send key and the delete key in the bottom row's right-hand cells. Taps
// go to its delegate; with none set, a tap does nothing.
//
// Ownership: the emoji panel (FaceView) owns the grid and is its delegate, held weakly. The grid owns
// its keys. Main thread only.

#include "chat/input/FacialViewDelegate.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>
#include <vector>

class FacialView : public UIView {
public:
    static constexpr long deleteKeyTag = 10000;
    static constexpr int columns = 8;
    static constexpr int rows = 5;

    // Creation: the faces are the panel's; the keys come with loadFacialView.
    explicit FacialView(CGRect frame);
    FacialView(const FacialView&) = delete;
    FacialView& operator=(const FacialView&) = delete;

    // Lays out the keys over the grid's present size: the delete key first, then the send key, then
    // the faces. The page and key size are not used: there is one page and the cells follow the grid.
    void loadFacialView(int page, CGSize size);

    // Key actions
    // A face key reports its face, the delete key (by its tag) a deletion.
    void selected(UIButton* sender);
    void sendAction(UIButton* sender);

    // Properties
    const std::vector<std::string>& faces() const { return faces_; }
    std::weak_ptr<FacialViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<FacialViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void addKey(const std::shared_ptr<UIButton>& key, void (FacialView::*action)(UIButton*));

    std::vector<std::string> faces_;
    std::weak_ptr<FacialViewDelegate> delegate_;
};
