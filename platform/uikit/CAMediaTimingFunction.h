#pragma once
// Pacing of an animation: a cubic Bézier curve from (0, 0) to (1, 1), as the platform defines them.

#include "CGGeometry.h"
#include "NSObject.h"

inline constexpr const char* kCAMediaTimingFunctionLinear = "linear";
inline constexpr const char* kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr const char* kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr const char* kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kCAMediaTimingFunctionDefault = "default";

class CAMediaTimingFunction : public NSObject {
public:
    CAMediaTimingFunction(QString name, CGPoint c1, CGPoint c2) : name_(std::move(name)), c1_(c1), c2_(c2) {}

    // nil for a name the platform does not define.
    static Ref<CAMediaTimingFunction> functionWithName(const QString& name);
    static Ref<CAMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);

    // The name it was made with; empty for one made from control points.
    const QString& name() const { return name_; }
    CGPoint controlPoint1() const { return c1_; }
    CGPoint controlPoint2() const { return c2_; }
    // The paced progress for a time fraction x in [0, 1].
    CGFloat evaluate(CGFloat x) const;

    QString className() const override { return QStringLiteral("CAMediaTimingFunction"); }

private:
    QString name_;
    CGPoint c1_, c2_;
};
