#pragma once
// A tap: a press and a release close to each other, numberOfTapsRequired times in a row.

#include "UIGestureRecognizer.h"

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    NSUInteger numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(NSUInteger n) { tapsRequired_ = std::max<NSUInteger>(1, n); }

    void touchesBegan(CGPoint point) override;
    void touchesMoved(CGPoint point) override;
    void touchesEnded(CGPoint point) override;

    QString className() const override { return QStringLiteral("UITapGestureRecognizer"); }

private:
    static constexpr CGFloat kSlop = 10;  // points a finger may wander during a tap
    NSUInteger tapsRequired_ = 1;
    CGPoint start_;
    bool tracking_ = false;
    NSUInteger taps_ = 0;
    double lastTapTime_ = -1;
};
