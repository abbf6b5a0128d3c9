#pragma once
// The names under which an object offers its outlets and actions to interface files and to
// target-action: "nameTF" -> the member nameTF_, "goMake:" -> goMake(sender).
//
// A class lists them in UIResponder::outletsAndActions, calling its base class first:
//
//   void QuickAddBookViewController::outletsAndActions(UIOutletActionTable& table) {
//       SSViewController::outletsAndActions(table);
//       table.outlet("nameTF", nameTF_);
//       table.action("goMake:", [this](const id& sender) { goMake(sender); });
//       table.action("removeAll", [this] { removeAll(); });
//   }
//
// Selectors keep the platform's spelling: a trailing colon means the action takes the sender.
// The table is built afresh for each lookup, so the lambdas may capture `this` freely.

#include "NSObject.h"

#include <QString>

#include <functional>
#include <map>

class UIOutletActionTable {
public:
    using Setter = std::function<bool(const id& value)>;
    using Action = std::function<void(const id& sender)>;

    // An outlet for a member of type Ref<T>; a value of another kind is refused (and reported
    // by the loader), nil clears the member.
    template <class T>
    void outlet(const QString& name, Ref<T>& member) {
        outlets_[name] = [&member](const id& value) {
            if (!value) {
                member.reset();
                return true;
            }
            auto typed = std::dynamic_pointer_cast<T>(value);
            if (!typed) return false;
            member = std::move(typed);
            return true;
        };
    }
    void outlet(const QString& name, Setter setter) { outlets_[name] = std::move(setter); }
    void action(const QString& selector, Action body) { actions_[selector] = std::move(body); }
    void action(const QString& selector, std::function<void()> body) {
        actions_[selector] = [body = std::move(body)](const id&) { body(); };
    }

    const Setter* findOutlet(const QString& name) const {
        const auto it = outlets_.find(name);
        return it == outlets_.end() ? nullptr : &it->second;
    }
    const Action* findAction(const QString& selector) const {
        const auto it = actions_.find(selector);
        return it == actions_.end() ? nullptr : &it->second;
    }
    const std::map<QString, Setter>& outlets() const { return outlets_; }
    const std::map<QString, Action>& actions() const { return actions_; }

private:
    std::map<QString, Setter> outlets_;
    std::map<QString, Action> actions_;
};
