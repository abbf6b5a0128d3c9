#pragma once
// UIResponder: the first-responder chain and the names of an object's outlets and actions.

#include "NSObject.h"
#include "UIOutletActionTable.h"

#include <QString>

// A selector, spelled as on the platform: "goMake:", "share".
using SEL = QString;

class UIResponder : public NSObject {
public:
    virtual Ref<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Makes this object the one first responder; the previous one is asked to resign first.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static Ref<UIResponder> currentFirstResponder();

    // Outlets and actions of this object, by name (see UIOutletActionTable). Subclasses call
    // their base class's version first.
    virtual void outletsAndActions(UIOutletActionTable& table);

    bool respondsToSelector(const SEL& selector) const;
    // Sends the action to this object. A selector the object does not list is a programming
    // error: like the platform's "unrecognized selector sent to instance" it stops the program.
    void performSelector(const SEL& selector, const id& sender);

    // The class name of the object's dynamic type ("QuickAddBookViewController").
    QString className() const override;

    // This object as a reference of its own class (the object must be held by a Ref).
    template <class T = UIResponder>
    Ref<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

protected:
    // For subclasses that take or lose the first-responder role through their own widgets.
    void setFirstResponderRecord(bool isFirst);
    // True while endEditing: with force is resigning: delegates are not asked.
    static bool isForcingResign();
    static void setForcingResign(bool forcing);
};
