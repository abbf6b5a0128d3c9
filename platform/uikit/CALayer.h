#pragma once
// CALayer: the geometry and look of a view, and the animations running on it.
//
// A view's layer holds the view's geometry: position (the view's center), bounds and anchor
// point; frame.origin = position - anchorPoint * bounds.size (before the transform). The
// transform is affine here; its translation moves the view on screen, other parts are kept but
// not drawn (our widgets cannot be rotated or scaled). Animations run on the main run loop;
// while they run the presentation values differ from the model values, which never change.
//
// Animatable key paths: "transform.translation.x", "transform.translation.y", "position.x",
// "position.y". Adding an animation for another key path is reported and the animation runs
// without moving anything.

#include "CAAnimation.h"
#include "CGColor.h"
#include "CGGeometry.h"
#include "NSObject.h"
#include "NSString.h"

#include <functional>
#include <memory>
#include <vector>

class QTimer;

class CALayer : public NSObject {
public:
    CALayer();
    ~CALayer() override;

    static Ref<CALayer> layer() { return std::make_shared<CALayer>(); }

    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint p);
    CGPoint position() const { return position_; }
    void setPosition(CGPoint p);
    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect b);
    CGRect frame() const;
    void setFrame(CGRect f);
    CGAffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(const CGAffineTransform& t);

    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat r);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m);
    CGColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(CGColorRef c);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat w);
    CGColorRef borderColor() const { return borderColor_; }
    void setBorderColor(CGColorRef c);
    float opacity() const { return opacity_; }
    void setOpacity(float o);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);

    // Adds a copy of animation under key; an animation already running under that key stops
    // (its delegate hears finished = false) and the new one takes its place. A nil key gives
    // the animation a key of its own.
    void addAnimation(const Ref<CAAnimation>& animation, const Ref<NSString>& key);
    Ref<CAAnimation> animationForKey(const Ref<NSString>& key) const;
    Ref<NSArray> animationKeys() const;  // nil when none run
    void removeAnimationForKey(const Ref<NSString>& key);
    void removeAllAnimations();

    // The transform and position as drawn now, running animations applied.
    CGAffineTransform presentationTransform() const;
    CGPoint presentationPosition() const;
    // Seconds since the animation under key began, or -1 (for tests that step time).
    NSTimeInterval elapsedForKey(const Ref<NSString>& key) const;

    // Internal: the view this layer draws is told of every change that affects the screen.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    QString className() const override { return QStringLiteral("CALayer"); }

private:
    struct Running {
        QString key;
        Ref<CAAnimation> animation;
        double begin;  // media time
        bool started = false;
    };
    void notify() const;
    void tick();
    void stop(std::size_t index, bool finished);
    void ensureTimer();
    static double now();

    CGPoint anchorPoint_{0.5, 0.5};
    CGPoint position_;
    CGRect bounds_;
    CGAffineTransform transform_;
    CGFloat cornerRadius_ = 0;
    bool masksToBounds_ = false;
    CGColorRef backgroundColor_;
    CGFloat borderWidth_ = 0;
    CGColorRef borderColor_;
    float opacity_ = 1;
    bool hidden_ = false;
    // Adds the running animations of the two key paths to x and y, as they stand now.
    void applyRunningAnimations(const QString& keyPathX, const QString& keyPathY, CGFloat& x, CGFloat& y) const;
    std::vector<Running> running_;
    std::unique_ptr<QTimer> timer_;
    std::function<void()> changed_;
    unsigned anonymousKeys_ = 0;
};

// Seconds on the monotonic clock that animations use.
double CACurrentMediaTime();
