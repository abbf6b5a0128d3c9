#pragma once
// A key-frame animation: the property passes through values at key times, linearly between
// them (the platform's default calculation mode).

#include "CAAnimation.h"

class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    static Ref<CAKeyframeAnimation> animationWithKeyPath(const QString& keyPath);

    // NSNumber values.
    Ref<NSArray> values() const { return values_; }
    void setValues(Ref<NSArray> values) { values_ = std::move(values); }
    // NSNumber fractions from 0 to 1, one per value; nil spaces the values evenly.
    Ref<NSArray> keyTimes() const { return keyTimes_; }
    void setKeyTimes(Ref<NSArray> times) { keyTimes_ = std::move(times); }

    std::optional<CGFloat> valueAtProgress(CGFloat t) const override;
    Ref<CAAnimation> copy() const override;
    QString className() const override { return QStringLiteral("CAKeyframeAnimation"); }

private:
    Ref<NSArray> values_;
    Ref<NSArray> keyTimes_;
};
