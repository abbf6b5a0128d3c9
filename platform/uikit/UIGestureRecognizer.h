#pragma once
// Gesture recognizers. A recognizer watches the touches (mouse presses here) that reach its
// view and not one of the view's controls, and sends its action to its targets when it
// recognizes its gesture. Targets are not owned: a destroyed target gets nothing.

#include "CGGeometry.h"
#include "NSObject.h"
#include "UIResponder.h"

#include <vector>

class UIView;

enum UIGestureRecognizerState : NSInteger {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizer : public NSObject {
public:
    UIGestureRecognizer() = default;
    UIGestureRecognizer(const id& target, const SEL& action);

    // Adding the same target and action again adds nothing.
    void addTarget(const id& target, const SEL& action);
    // An empty action removes every action of target; a nil target every target.
    void removeTarget(const id& target, const SEL& action);

    UIGestureRecognizerState state() const { return state_; }
    Ref<UIView> view() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    // Where the last touch was, in view's coordinates (the recognizer's view when nil).
    CGPoint locationInView(const Ref<UIView>& view) const;

    // Internal: touches, in the recognizer's view's coordinates.
    virtual void touchesBegan(CGPoint point);
    virtual void touchesMoved(CGPoint point);
    virtual void touchesEnded(CGPoint point);
    virtual void touchesCancelled();
    void setView(const Ref<UIView>& view);

    QString className() const override { return QStringLiteral("UIGestureRecognizer"); }

protected:
    void setState(UIGestureRecognizerState state);
    void sendActions();
    CGPoint location_;

private:
    struct Target {
        std::weak_ptr<NSObject> target;
        SEL action;
    };
    std::vector<Target> targets_;
    std::weak_ptr<NSObject> view_;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};
