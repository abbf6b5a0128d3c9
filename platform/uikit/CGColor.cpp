#include "CGColor.h"

#include <algorithm>

QColor CGColor::qColor() const {
    const auto c = [this](std::size_t i) {
        return std::clamp(i < components_.size() ? components_[i] : 0.0, 0.0, 1.0);
    };
    if (space_ == Space::Gray) return QColor::fromRgbF(c(0), c(0), c(0), c(1));
    return QColor::fromRgbF(c(0), c(1), c(2), c(3));
}
