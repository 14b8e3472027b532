#pragma once

// A layout constraint of the simple kind screens state: one edge, centre or size of a view equals an
// edge, centre or size of its superview or a sibling (times a multiplier, plus a constant), or a
// constant size. Constraints are kept by the view they are added to (the superview of the views they
// place) and resolved into frames when that view lays out; only views with
// translatesAutoresizingMaskIntoConstraints off are moved. Items are held weakly.

#include <memory>

class UIView;

enum class NSLayoutAttribute { NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };

struct NSLayoutConstraint {
    std::weak_ptr<UIView> firstItem;
    NSLayoutAttribute firstAttribute = NSLayoutAttribute::NotAnAttribute;
    std::weak_ptr<UIView> secondItem;  // empty for a constant size
    NSLayoutAttribute secondAttribute = NSLayoutAttribute::NotAnAttribute;
    double multiplier = 1;
    double constant = 0;

    // firstItem.firstAttribute = secondItem.secondAttribute * multiplier + constant
    static NSLayoutConstraint constraintWithItem(const std::shared_ptr<UIView>& first, NSLayoutAttribute firstAttribute,
                                                 const std::shared_ptr<UIView>& second, NSLayoutAttribute secondAttribute,
                                                 double multiplier, double constant)
    {
        return {first, firstAttribute, second, secondAttribute, multiplier, constant};
    }
};
