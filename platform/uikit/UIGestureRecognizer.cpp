/*
 * Holds weak target-action pairs, the view it is attached to, its state and the last touch point.
 * The touch methods record the point, and sendActions dispatches to every target still alive
 * through UIApplication, with the recognizer passed as sender.
 */
#include "UIGestureRecognizer.h"

#include "UIApplication.h"
#include "UIView.h"

#include <algorithm>

UIGestureRecognizer::UIGestureRecognizer(const id& target, const SEL& action) { addTarget(target, action); }

void UIGestureRecognizer::addTarget(const id& target, const SEL& action) {
    // A nil target or an empty action is ignored, and an identical pair is kept only once.
    if (!target || action.isEmpty()) return;
    for (const auto& t : targets_)
        if (t.target.lock() == target && t.action == action) return;
    if (auto r = as<UIResponder>(target); !r || !r->respondsToSelector(action))
        qWarning("UIGestureRecognizer: target %s does not answer %s", qPrintable(describe(target)), qPrintable(action));
    targets_.push_back({target, action});
}

void UIGestureRecognizer::removeTarget(const id& target, const SEL& action) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [&](const Target& t) {
                                      const auto live = t.target.lock();
                                      // A nil target or an empty action acts as a wildcard, so
                                      // removeTarget(nil, empty) clears every pair.
                                      return (!target || live == target) && (action.isEmpty() || t.action == action);
                                  }),
                   targets_.end());
}

Ref<UIView> UIGestureRecognizer::view() const { return std::static_pointer_cast<UIView>(view_.lock()); }

void UIGestureRecognizer::setView(const Ref<UIView>& view) { view_ = view; }

void UIGestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Disabling in the middle of a gesture first reports Cancelled to the targets, then resets to
    // Possible so the next touch starts fresh.
    if (!enabled && (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged)) {
        setState(UIGestureRecognizerStateCancelled);
        sendActions();
    }
    if (!enabled) state_ = UIGestureRecognizerStatePossible;
}

CGPoint UIGestureRecognizer::locationInView(const Ref<UIView>& target) const {
    const auto own = view();
    // The point is kept in the recognizer's own view coordinates; any other view gets it
    // converted.
    if (!own || !target || target == own) return location_;
    return own->convertPointToView(location_, target);
}

void UIGestureRecognizer::touchesBegan(CGPoint point) { location_ = point; }
void UIGestureRecognizer::touchesMoved(CGPoint point) { location_ = point; }
void UIGestureRecognizer::touchesEnded(CGPoint point) { location_ = point; }
void UIGestureRecognizer::touchesCancelled() { state_ = UIGestureRecognizerStatePossible; }

void UIGestureRecognizer::setState(UIGestureRecognizerState state) { state_ = state; }

void UIGestureRecognizer::sendActions() {
    const auto self = shared_from_this();
    // A copy of the list lets actions add or remove targets during dispatch; targets that have
    // gone are skipped.
    for (const auto& t : std::vector<Target>(targets_)) {
        if (auto target = t.target.lock()) UIApplication::sharedApplication()->sendAction(t.action, target, self);
    }
}
