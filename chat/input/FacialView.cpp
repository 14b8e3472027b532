/*
 * Builds the emoji grid's keys: one cell is an eighth of the width by a fifth of the height, with
 * face keys filling cells row by row and the send and delete keys at the right end of the bottom
 * row. Each key's tap goes through addKey to selected or sendAction, which look up the face by the
 * key's tag and report it to the weakly held delegate.
 */
#include "chat/input/FacialView.h"

#include "chat/base/Emoji.h"
#include "chat/input/FaceButton.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIImage.h"

FacialView::FacialView(CGRect frame)
    : UIView(frame)
    , faces_(Emoji::allEmoji())
{
}

void FacialView::loadFacialView(int, CGSize)
{
    // Cell size from the grid's current bounds. A 310 by 190 grid gives cells of 38.75 by 38.
    double w = bounds().width() / columns;
    double h = bounds().height() / rows;

    // The delete key takes the last cell, at column 7 of row 4.
    auto deleteKey = std::make_shared<UIButton>(CGRectMake(7 * w, 4 * h, w, h), UIButtonType::Custom);
    deleteKey->setBackgroundColor(UIColor::clearColor());
    deleteKey->setImage(UIImage::imageNamed("faceDelete"), UIControlStateNormal);
    // The tag 10000 sets this key apart from face keys, whose tags are their indexes into faces_.
    deleteKey->setTag(deleteKeyTag);
    addKey(deleteKey, &FacialView::selected);

    // The send key starts 10 points left of column 6 and is 10 points wider, so it ends exactly
    // where the delete key begins. It is also inset 5 points from the top and bottom of its cell.
    auto sendKey = std::make_shared<UIButton>(CGRectMake(6 * w - 10, 4 * h + 5, w + 10, h - 10), UIButtonType::Custom);
    sendKey->setTitle(Bundle::mainBundle().localizedStringForKey("send", ""), UIControlStateNormal);
    sendKey->setBackgroundColor(UIColor::colorWithRed(10 / 255.0, 82 / 255.0, 104 / 255.0, 1));
    addKey(sendKey, &FacialView::sendAction);

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            size_t index = size_t(row * columns + column);
            // Once the faces run out, each remaining row breaks at its first column, so no key is
            // made without a face.
            if (index >= faces_.size())
                break;
            auto face = std::make_shared<FaceButton>(CGRectMake(column * w, row * h, w, h), faces_[index]);
            // selected uses this tag to find the face in faces_.
            face->setTag(long(index));
            addKey(face, &FacialView::selected);
        }
    }
}

void FacialView::addKey(const std::shared_ptr<UIButton>& key, void (FacialView::*action)(UIButton*))
{
    // The key's action holds the grid only weakly, so a tap after the grid is gone does nothing.
    std::weak_ptr<FacialView> weak = sharedAs<FacialView>();
    key->addTarget(this, [weak, action](UIControl* sender) {
        if (auto grid = weak.lock())
            ((*grid).*action)(static_cast<UIButton*>(sender));
    }, UIControlEventTouchUpInside);
    addSubview(key);
}

void FacialView::selected(UIButton* sender)
{
    auto delegate = delegate_.lock();
    if (!delegate || !sender)
        return;
    // The delete tag is checked before the index range, because 10000 may fall outside faces_.
    if (sender->tag() == deleteKeyTag) {
        delegate->deleteSelected("");
        return;
    }
    // A tag that is negative or past the end of faces_ is ignored instead of indexing out of
    // range.
    if (sender->tag() < 0 || size_t(sender->tag()) >= faces_.size())
        return;
    delegate->selectedFacialView(faces_[size_t(sender->tag())]);
}

void FacialView::sendAction(UIButton*)
{
    if (auto delegate = delegate_.lock())
        delegate->sendFace();
}
