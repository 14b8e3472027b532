#pragma once

// FaceView: the emoji panel that the chat's input bar opens under its tool row. It holds the emoji
// grid (FacialView) inset by 5 points and passes the grid's taps on to its own delegate, the input
// bar: a face or the delete key as selectedFacialView(text, isDelete), the send key as sendFace.
// Without a delegate the taps are dropped.
//
// Ownership: the input bar owns the panel; the panel owns the grid and is the grid's delegate. The
// panel's delegate is held weakly. Main thread only.

#include "chat/input/FaceDelegate.h"
#include "chat/input/FacialView.h"
#include "chat/input/FacialViewDelegate.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>

class FaceView : public UIView, public FacialViewDelegate {
public:
    // Creation (initWithFrame): the panel with its grid laid out and wired to it.
    static std::shared_ptr<FaceView> create(CGRect frame);
    FaceView(const FaceView&) = delete;
    FaceView& operator=(const FaceView&) = delete;

    // Whether `text` is one of the grid's faces.
    bool stringIsFace(const std::string& text) const;

    // FacialViewDelegate: the grid's taps, passed on.
    void selectedFacialView(const std::string& face) override;
    void deleteSelected(const std::string& text) override;
    void sendFace() override;

    // Properties
    const std::shared_ptr<FacialView>& facialView() const { return facialView_; }
    std::weak_ptr<FaceDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<FaceDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    explicit FaceView(CGRect frame);

    std::shared_ptr<FacialView> facialView_;
    std::weak_ptr<FaceDelegate> delegate_;
};
