/*
 * Stores the drawing settings a view keeps on its layer and hands them back unchanged, with no
 * range checks. By default nothing is rounded, bordered or clipped. The shadow colour, radius and
 * offset start at black, 3 and (0, -3), but an opacity of 0 keeps the shadow unseen until it is
 * raised.
 */
#pragma once

// The drawing settings of a view that the phone keeps on the view's layer: rounded corners, border,
// clipping and shadow. Owned by its view (UIView::layer()); plain state.

#include "platform/ui/UIColor.h"
#include "platform/ui/UIGeometry.h"

class CALayer {
public:
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    UIColor borderColor() const { return borderColor_; }
    void setBorderColor(UIColor color) { borderColor_ = color; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    UIColor shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColor color) { shadowColor_ = color; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }

private:
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    UIColor borderColor_ = UIColor::blackColor();
    bool masksToBounds_ = false;
    UIColor shadowColor_ = UIColor::blackColor();
    double shadowOpacity_ = 0;
    double shadowRadius_ = 3;
    CGSize shadowOffset_{0, -3};
};
