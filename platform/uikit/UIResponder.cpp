/*
 * Keeps the single first responder as a weak reference shared by all responders, so a freed
 * responder stops counting without resigning. Actions are resolved by building the object's
 * outlet-and-action table afresh on each call.
 */
#include "UIResponder.h"

#include "UIClassRegistry.h"

#include <QtGlobal>

#include <typeinfo>

namespace {
std::weak_ptr<NSObject>& firstResponder() {
    static std::weak_ptr<NSObject> current;
    return current;
}
bool forcing = false;
}  // namespace

Ref<UIResponder> UIResponder::currentFirstResponder() {
    return std::dynamic_pointer_cast<UIResponder>(firstResponder().lock());
}

bool UIResponder::isFirstResponder() const { return currentFirstResponder().get() == this; }

// The current first responder must resign before this one is recorded. If it refuses, it stays
// first and this call returns false.
bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto current = currentFirstResponder()) {
        if (!current->resignFirstResponder()) return false;
    }
    setFirstResponderRecord(true);
    return true;
}

bool UIResponder::resignFirstResponder() {
    // canResignFirstResponder is not consulted here, and resigning when not first changes nothing.
    if (isFirstResponder()) setFirstResponderRecord(false);
    return true;
}

void UIResponder::setFirstResponderRecord(bool isFirst) {
    // Clearing only when this object is the recorded one keeps one responder from wiping another's
    // record.
    if (isFirst)
        firstResponder() = weak_from_this();
    else if (isFirstResponder())
        firstResponder().reset();
}

bool UIResponder::isForcingResign() { return forcing; }
void UIResponder::setForcingResign(bool f) { forcing = f; }

void UIResponder::outletsAndActions(UIOutletActionTable&) {}

bool UIResponder::respondsToSelector(const SEL& selector) const {
    UIOutletActionTable table;
    // outletsAndActions is non-const because it binds members by reference. The table is discarded
    // after the lookup.
    const_cast<UIResponder*>(this)->outletsAndActions(table);
    return table.findAction(selector) != nullptr;
}

void UIResponder::performSelector(const SEL& selector, const id& sender) {
    UIOutletActionTable table;
    outletsAndActions(table);
    const auto* action = table.findAction(selector);
    // qFatal ends the program, so the call below is never reached with a null action.
    if (!action)
        qFatal("-[%s %s]: unrecognized selector sent to instance %p", qPrintable(className()), qPrintable(selector),
               static_cast<const void*>(this));
    // Keep the receiver alive for the whole action, even if the action releases it.
    const auto keep = weak_from_this().lock();
    (*action)(sender);
}

// typeid of *this yields the dynamic type, so a subclass reports its own registered name.
QString UIResponder::className() const { return UIClassRegistry::nameOfType(typeid(*this)); }
