#pragma once
// UIControl: target-action and the control states. A (target, action) pair is kept once,
// whatever the number of addTarget calls; targets are not owned.

#include "UIView.h"

#include <vector>

using UIControlEvents = NSUInteger;
constexpr UIControlEvents UIControlEventTouchDown = 1 << 0;
constexpr UIControlEvents UIControlEventTouchDownRepeat = 1 << 1;
constexpr UIControlEvents UIControlEventTouchDragInside = 1 << 2;
constexpr UIControlEvents UIControlEventTouchDragOutside = 1 << 3;
constexpr UIControlEvents UIControlEventTouchDragEnter = 1 << 4;
constexpr UIControlEvents UIControlEventTouchDragExit = 1 << 5;
constexpr UIControlEvents UIControlEventTouchUpInside = 1 << 6;
constexpr UIControlEvents UIControlEventTouchUpOutside = 1 << 7;
constexpr UIControlEvents UIControlEventTouchCancel = 1 << 8;
constexpr UIControlEvents UIControlEventValueChanged = 1 << 12;
constexpr UIControlEvents UIControlEventEditingDidBegin = 1 << 16;
constexpr UIControlEvents UIControlEventEditingChanged = 1 << 17;
constexpr UIControlEvents UIControlEventEditingDidEnd = 1 << 18;
constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1 << 19;
constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFF;
constexpr UIControlEvents UIControlEventAllEditingEvents = 0x000F0000;
constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFF;

using UIControlState = NSUInteger;
constexpr UIControlState UIControlStateNormal = 0;
constexpr UIControlState UIControlStateHighlighted = 1 << 0;
constexpr UIControlState UIControlStateDisabled = 1 << 1;
constexpr UIControlState UIControlStateSelected = 1 << 2;

class UIControl : public UIView {
public:
    UIControl() : UIControl(CGRectZero) {}
    explicit UIControl(CGRect frame);

    // target nil: the action goes up the responder chain from the first responder.
    void addTarget(const id& target, const SEL& action, UIControlEvents events);
    // An empty action removes every action of target for those events; nil target, every target.
    void removeTarget(const id& target, const SEL& action, UIControlEvents events);
    std::vector<id> allTargets() const;
    UIControlEvents allControlEvents() const;
    // The actions of target for one event, in the order they were added.
    std::vector<SEL> actionsForTarget(const id& target, UIControlEvents event) const;
    void sendActionsForControlEvents(UIControlEvents events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    UIControlState state() const;

protected:
    UIControl(QWidget* widget, CGRect frame);
    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() {}

private:
    struct Entry {
        std::weak_ptr<NSObject> target;
        bool nilTarget = false;
        SEL action;
        UIControlEvents events = 0;
    };
    std::vector<Entry> entries_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};
