#include "CAAnimation.h"

void CAAnimation::copyTo(CAAnimation& other) const {
    other.duration_ = duration_;
    other.repeatCount_ = repeatCount_;
    other.removedOnCompletion_ = removedOnCompletion_;
    other.timingFunction_ = timingFunction_;
    other.delegate_ = delegate_;
}

void CAPropertyAnimation::copyTo(CAPropertyAnimation& other) const {
    CAAnimation::copyTo(other);
    other.keyPath_ = keyPath_;
    other.additive_ = additive_;
}
