#pragma once

// SlimeShape: the drop of the stretchy pull-down control (SlimeRefreshView). At rest it is a circle
// of `radius` at its start point; pulling moves its end point down and the drop stretches between
// the two, thinning as it goes, until the control lets it break. The look (fill and outline colours,
// outline width, shadow) is kept for whoever draws it.
//
// Ownership: a subview of its SlimeRefreshView. Main thread only.

#include "platform/ui/UIColor.h"
#include "platform/ui/UIView.h"

class SlimeShape : public UIView {
public:
    explicit SlimeShape(CGRect frame);

    // Look
    UIColor fillColor() const { return fillColor_; }
    void setFillColor(UIColor color) { fillColor_ = color; }
    UIColor outlineColor() const { return outlineColor_; }
    void setOutlineColor(UIColor color) { outlineColor_ = color; }
    double outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(double width) { outlineWidth_ = width; }
    double shadowBlur() const { return shadowBlur_; }
    void setShadowBlur(double blur) { shadowBlur_ = blur; }
    UIColor shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColor color) { shadowColor_ = color; }

    // Geometry, in the shape's own coordinates
    double radius() const { return radius_; }
    CGPoint startPoint() const { return startPoint_; }
    CGPoint endPoint() const { return endPoint_; }
    // Stretches the drop `distance` points down from its start (0 or less: at rest).
    void stretch(double distance);
    double stretchDistance() const { return endPoint_.y - startPoint_.y; }
    // The radius at the end point: the drop thins as it stretches, down to a quarter of `radius`.
    double endRadius() const;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    UIColor fillColor_ = UIColor::colorWithWhite(0.5, 1);
    UIColor outlineColor_ = UIColor::colorWithWhite(0.5, 1);
    double outlineWidth_ = 1;
    double shadowBlur_ = 0;
    UIColor shadowColor_ = UIColor::clearColor();
    double radius_;
    CGPoint startPoint_;
    CGPoint endPoint_;
};
