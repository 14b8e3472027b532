#pragma once

// Geometry in points, as the phone's toolkit measures it: points, sizes, rectangles, edge insets,
// table index paths and text ranges. Plain values; y grows downwards.

#include <compare>
#include <string>

struct CGPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    CGPoint center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Points on the right or bottom edge are outside, as on the phone.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const CGRect& other) const;
    CGRect intersection(const CGRect& other) const;  // empty (zero) rectangle when they do not meet
    CGRect offsetBy(double dx, double dy) const { return {{origin.x + dx, origin.y + dy}, size}; }
    bool operator==(const CGRect&) const = default;
};

struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

// Edges of a rectangle, as flags that combine (UIRectEdgeTop | UIRectEdgeBottom).
using UIRectEdge = unsigned;
inline constexpr UIRectEdge UIRectEdgeNone = 0;
inline constexpr UIRectEdge UIRectEdgeTop = 1;
inline constexpr UIRectEdge UIRectEdgeLeft = 2;
inline constexpr UIRectEdge UIRectEdgeBottom = 4;
inline constexpr UIRectEdge UIRectEdgeRight = 8;
inline constexpr UIRectEdge UIRectEdgeAll = 15;

inline CGPoint CGPointMake(double x, double y) { return {x, y}; }
inline CGSize CGSizeMake(double width, double height) { return {width, height}; }
inline CGRect CGRectMake(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right)
{
    return {top, left, bottom, right};
}
inline constexpr CGRect CGRectZero{};

// "{{x, y}, {w, h}}" and back, the text form in which keyboard frames travel in notification user
// infos. A text that is not of that form reads as the zero rectangle.
std::string NSStringFromCGRect(const CGRect& rect);
CGRect CGRectFromString(const std::string& text);
std::string NSStringFromCGPoint(const CGPoint& point);

// A row of a table: section and row, ordered by section first.
struct NSIndexPath {
    long section = 0;
    long row = 0;
    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
    auto operator<=>(const NSIndexPath&) const = default;
    std::string description() const;  // "0.3"
};

// A range of UTF-16 units in a text, as text inputs report edits.
struct NSRange {
    long location = 0;
    long length = 0;
    bool operator==(const NSRange&) const = default;
};
