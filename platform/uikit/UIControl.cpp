/*
 * Keeps a list of target-action entries, each with a weak target or a nil-target flag and a bit
 * mask of control events, and dispatches the matching entries through UIApplication's sendAction.
 * The enabled, selected and highlighted flags call stateDidChange and request a redraw only when
 * they really change, and state() combines them into one mask.
 */
#include "UIControl.h"

#include "UIApplication.h"

#include <QWidget>

#include <algorithm>

UIControl::UIControl(CGRect frame) : UIView(frame) {}
UIControl::UIControl(QWidget* widget, CGRect frame) : UIView(widget, frame) {}

void UIControl::addTarget(const id& target, const SEL& action, UIControlEvents events) {
    if (action.isEmpty() || events == 0) return;
    for (auto& e : entries_) {
        // An existing entry for the same action and the same target (or for a nil target) only
        // gains the new event bits, so repeated calls keep one entry per pair.
        if (e.action == action && ((target && e.target.lock() == target) || (!target && e.nilTarget))) {
            e.events |= events;
            return;
        }
    }
    if (target) {
        if (auto r = as<UIResponder>(target); !r || !r->respondsToSelector(action))
            qWarning("UIControl: target %s does not answer %s", qPrintable(describe(target)), qPrintable(action));
    }
    entries_.push_back({target, !target, action, events});
}

void UIControl::removeTarget(const id& target, const SEL& action, UIControlEvents events) {
    for (auto& e : entries_) {
        const bool targetMatches = !target || e.target.lock() == target;
        // Clearing bits rather than whole entries lets a removal narrow an entry to its remaining
        // events; entries left with no events are dropped just below.
        if (targetMatches && (action.isEmpty() || e.action == action)) e.events &= ~events;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.events == 0; }),
                   entries_.end());
}

std::vector<id> UIControl::allTargets() const {
    std::vector<id> out;
    for (const auto& e : entries_) {
        auto t = e.target.lock();
        if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

UIControlEvents UIControl::allControlEvents() const {
    UIControlEvents all = 0;
    for (const auto& e : entries_) all |= e.events;
    return all;
}

std::vector<SEL> UIControl::actionsForTarget(const id& target, UIControlEvents event) const {
    std::vector<SEL> out;
    for (const auto& e : entries_) {
        const bool same = target ? e.target.lock() == target : e.nilTarget;
        if (same && (e.events & event)) out.push_back(e.action);
    }
    return out;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    const auto self = shared_from_this();
    // Iterates over a copy so that an action which adds or removes targets cannot disturb the
    // loop; self keeps the control alive while the actions run.
    for (const auto& e : std::vector<Entry>(entries_)) {
        if (!(e.events & events)) continue;
        const id target = e.target.lock();
        if (!target && !e.nilTarget) continue;  // the target has gone
        UIApplication::sharedApplication()->sendAction(e.action, target, self);
    }
}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The backing widget, when one exists, gets the same enabled flag.
    if (widget()) widget()->setEnabled(enabled);
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

UIControlState UIControl::state() const {
    // Example: a disabled, selected control gives 2 | 4 = 6.
    UIControlState s = UIControlStateNormal;
    if (!enabled_) s |= UIControlStateDisabled;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (selected_) s |= UIControlStateSelected;
    return s;
}
