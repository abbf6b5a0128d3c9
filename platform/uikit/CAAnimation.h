#pragma once
// Core Animation's animation objects. A layer copies an animation when it is added, so later
// changes to the caller's object do not reach the running one.

#include "CAMediaTimingFunction.h"
#include "NSArray.h"
#include "NSDate.h"
#include "NSObject.h"

#include <optional>

class CAAnimation;

// What an animation tells its delegate. The delegate is held weakly: a destroyed delegate
// hears nothing.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(const Ref<CAAnimation>& /*animation*/) {}
    virtual void animationDidStop(const Ref<CAAnimation>& /*animation*/, bool /*finished*/) {}
};

class CAAnimation : public NSObject {
public:
    // The platform's default duration when none is set (0).
    static constexpr NSTimeInterval kDefaultDuration = 0.25;

    NSTimeInterval duration() const { return duration_; }
    void setDuration(NSTimeInterval d) { duration_ = d; }
    // The duration actually run: kDefaultDuration when duration is 0 or less.
    NSTimeInterval effectiveDuration() const { return duration_ > 0 ? duration_ : kDefaultDuration; }
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float n) { repeatCount_ = n; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }
    Ref<CAMediaTimingFunction> timingFunction() const { return timingFunction_; }
    void setTimingFunction(Ref<CAMediaTimingFunction> f) { timingFunction_ = std::move(f); }
    std::shared_ptr<CAAnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CAAnimationDelegate>& d) { delegate_ = d; }

    virtual Ref<CAAnimation> copy() const = 0;
    QString className() const override { return QStringLiteral("CAAnimation"); }

protected:
    void copyTo(CAAnimation& other) const;

private:
    NSTimeInterval duration_ = 0;
    float repeatCount_ = 0;
    bool removedOnCompletion_ = true;
    Ref<CAMediaTimingFunction> timingFunction_;
    std::weak_ptr<CAAnimationDelegate> delegate_;
};

// An animation of one property of a layer, named by its key path ("transform.translation.x").
class CAPropertyAnimation : public CAAnimation {
public:
    const QString& keyPath() const { return keyPath_; }
    void setKeyPath(QString path) { keyPath_ = std::move(path); }
    bool isAdditive() const { return additive_; }
    void setAdditive(bool a) { additive_ = a; }

    // The animated value at local time fraction t in [0, 1] (timing function already applied
    // by the caller), or nothing when the animation has no value there.
    virtual std::optional<CGFloat> valueAtProgress(CGFloat t) const = 0;

protected:
    void copyTo(CAPropertyAnimation& other) const;

private:
    QString keyPath_;
    bool additive_ = false;
};
