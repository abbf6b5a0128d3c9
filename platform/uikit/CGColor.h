#pragma once
// A Core Graphics colour: components in a colour space, as UIColor hands them to drawing code.

#include "CGGeometry.h"

#include <QColor>

#include <memory>
#include <vector>

class CGColor {
public:
    enum class Space { Gray, RGB };
    CGColor(Space space, std::vector<CGFloat> components) : space_(space), components_(std::move(components)) {}

    Space space() const { return space_; }
    // Gray: white, alpha. RGB: red, green, blue, alpha. Each from 0 to 1.
    const std::vector<CGFloat>& components() const { return components_; }
    CGFloat alpha() const { return components_.empty() ? 1.0 : components_.back(); }
    QColor qColor() const;

private:
    Space space_;
    std::vector<CGFloat> components_;
};

using CGColorRef = std::shared_ptr<const CGColor>;

inline CGFloat CGColorGetAlpha(const CGColorRef& color) { return color ? color->alpha() : 0; }
