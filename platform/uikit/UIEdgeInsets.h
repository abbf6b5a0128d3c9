/*
 * Declares the insets value type, its constructor function and its zero value, and shrinks
 * rectangles by insets.
 */
#pragma once
// UIEdgeInsets: distances inward from the four edges of a rectangle, in points.

#include "CGGeometry.h"

struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
    return {top, left, bottom, right};
}
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

// Moves the origin in by left and top and takes both sides off the size: width 100 with left 20
// and right 30 gives x + 20 and width 50.
inline CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets) {
    return CGRectMake(rect.origin.x + insets.left, rect.origin.y + insets.top,
                      rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom);
}
