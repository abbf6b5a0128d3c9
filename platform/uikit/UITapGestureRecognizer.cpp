/*
 * Counts taps toward numberOfTapsRequired. A press starts tracking, and movement beyond kSlop
 * fails the gesture and resets the count. Each release counts a tap; on reaching the required
 * number, the recognizer reports Recognized, sends its actions and returns to Possible.
 */
#include "UITapGestureRecognizer.h"

#include "CALayer.h"

#include <cmath>

namespace {
constexpr double kMultiTapInterval = 0.35;
}

void UITapGestureRecognizer::touchesBegan(CGPoint point) {
    UIGestureRecognizer::touchesBegan(point);
    const double now = CACurrentMediaTime();
    // More than 0.35 s between the previous release and this press starts a new count.
    if (lastTapTime_ < 0 || now - lastTapTime_ > kMultiTapInterval) taps_ = 0;
    start_ = point;
    tracking_ = true;
    setState(UIGestureRecognizerStatePossible);
}

void UITapGestureRecognizer::touchesMoved(CGPoint point) {
    UIGestureRecognizer::touchesMoved(point);
    if (tracking_ && std::hypot(point.x - start_.x, point.y - start_.y) > kSlop) {
        tracking_ = false;
        taps_ = 0;
        setState(UIGestureRecognizerStateFailed);
    }
}

void UITapGestureRecognizer::touchesEnded(CGPoint point) {
    UIGestureRecognizer::touchesEnded(point);
    if (!tracking_) return;
    tracking_ = false;
    lastTapTime_ = CACurrentMediaTime();
    if (++taps_ < numberOfTapsRequired()) return;
    taps_ = 0;
    setState(UIGestureRecognizerStateRecognized);
    sendActions();
    setState(UIGestureRecognizerStatePossible);
}
