/*
 * Builds the emoji panel around its grid and relays the grid's taps to the input bar: a face and
 * the delete key both become selectedFacialView, told apart by the isDelete flag, and the send key
 * becomes sendFace.
 */
#include "chat/input/FaceView.h"

#include <algorithm>

namespace {

constexpr double gridInset = 5;

}  // namespace

std::shared_ptr<FaceView> FaceView::create(CGRect frame)
{
    std::shared_ptr<FaceView> panel(new FaceView(frame));
    // Insets the grid 5 points on every side. A 320 by 200 panel gets a grid at (5, 5) that is 310
    // by 190.
    auto grid = std::make_shared<FacialView>(CGRectMake(gridInset, gridInset, frame.width() - 2 * gridInset,
                                                        panel->bounds().height() - 2 * gridInset));
    grid->loadFacialView(1, CGSizeMake(30, 30));
    // Aliasing shared_ptr: it shares the panel's ownership but points at its delegate base. The
    // grid holds it weakly, so the grid's delegate expires together with the panel.
    grid->setDelegate(std::shared_ptr<FacialViewDelegate>(panel, static_cast<FacialViewDelegate*>(panel.get())));
    panel->facialView_ = grid;
    panel->addSubview(grid);
    return panel;
}

FaceView::FaceView(CGRect frame)
    : UIView(frame)
{
}

bool FaceView::stringIsFace(const std::string& text) const
{
    // Before the grid exists, no text counts as a face.
    if (!facialView_)
        return false;
    const auto& faces = facialView_->faces();
    return std::find(faces.begin(), faces.end(), text) != faces.end();
}

void FaceView::selectedFacialView(const std::string& face)
{
    if (auto delegate = delegate_.lock())
        delegate->selectedFacialView(face, false);
}

void FaceView::deleteSelected(const std::string& text)
{
    if (auto delegate = delegate_.lock())
        delegate->selectedFacialView(text, true);
}

void FaceView::sendFace()
{
    if (auto delegate = delegate_.lock())
        delegate->sendFace();
}
