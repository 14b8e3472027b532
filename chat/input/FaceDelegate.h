#pragma once

// What the emoji panel (FaceView) reports to the input bar: a face or the delete key, and the send
// key. Both callbacks are required. Called on the main thread.

#include "chat/input/FacialViewDelegate.h"

#include <string>

class FaceDelegate : public FacialViewDelegate {
public:
    using FacialViewDelegate::selectedFacialView;

    // A face (`isDelete` false), or the delete key (`isDelete` true, `text` "").
    virtual void selectedFacialView(const std::string& text, bool isDelete) = 0;
    void sendFace() override = 0;
};
