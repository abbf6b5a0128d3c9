#include "CAMediaTimingFunction.h"

#include <QHash>

Ref<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const QString& name) {
    struct Points {
        CGPoint c1, c2;
    };
    static const QHash<QString, Points> table = {
        {QString::fromLatin1(kCAMediaTimingFunctionLinear), {{0, 0}, {1, 1}}},
        {QString::fromLatin1(kCAMediaTimingFunctionEaseIn), {{0.42, 0}, {1, 1}}},
        {QString::fromLatin1(kCAMediaTimingFunctionEaseOut), {{0, 0}, {0.58, 1}}},
        {QString::fromLatin1(kCAMediaTimingFunctionEaseInEaseOut), {{0.42, 0}, {0.58, 1}}},
        {QString::fromLatin1(kCAMediaTimingFunctionDefault), {{0.25, 0.1}, {0.25, 1}}},
    };
    const auto it = table.constFind(name);
    if (it == table.constEnd()) return nullptr;
    return std::make_shared<CAMediaTimingFunction>(name, it->c1, it->c2);
}

Ref<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                            float c2y) {
    return std::make_shared<CAMediaTimingFunction>(QString(), CGPoint{c1x, c1y}, CGPoint{c2x, c2y});
}

CGFloat CAMediaTimingFunction::evaluate(CGFloat x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const auto bezier = [](CGFloat t, CGFloat p1, CGFloat p2) {
        const CGFloat u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    const auto slope = [](CGFloat t, CGFloat p1, CGFloat p2) {
        const CGFloat u = 1 - t;
        return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
    };
    // Solve bezier_x(t) = x: Newton's method, falling back to bisection where the slope is flat.
    CGFloat t = x;
    for (int i = 0; i < 8; ++i) {
        const CGFloat err = bezier(t, c1_.x, c2_.x) - x;
        if (std::fabs(err) < 1e-7) return bezier(t, c1_.y, c2_.y);
        const CGFloat d = slope(t, c1_.x, c2_.x);
        if (std::fabs(d) < 1e-6) break;
        t -= err / d;
    }
    CGFloat lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const CGFloat v = bezier(t, c1_.x, c2_.x);
        if (std::fabs(v - x) < 1e-9) break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return bezier(t, c1_.y, c2_.y);
}
