#pragma once
// Classes known by name at run time, as the platform's runtime knows them: UIApplicationMain
// makes the application delegate from its class name, and interface files name the classes of
// their views (a widget promoted to "MenuCollectionViewCell" in Qt Designer).
//
// NSStringFromClass<T>() registers T and gives its name, so
//   UIApplicationMain(argc, argv, nullptr, NSStringFromClass<AppDelegate>());
// needs nothing more. A view class that only interface files name registers itself in its .cpp:
//   QUORVEL_REGISTER_CLASS(MenuCollectionViewCell)

#include "NSObject.h"
#include "NSString.h"

#include <QString>

#include <functional>
#include <typeinfo>

class UIClassRegistry {
public:
    using Factory = std::function<id()>;

    static void registerClass(const QString& name, Factory factory);
    // nullptr when no class of that name is registered.
    static Factory factoryForName(const QString& name);
    // The class name of a C++ type as the runtime reports it: "QuickAddBookViewController".
    static QString nameOfType(const std::type_info& type);

    template <class T>
    static QString registerType() {
        const QString name = nameOfType(typeid(T));
        registerClass(name, [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); });
        return name;
    }
};

template <class T>
Ref<NSString> NSStringFromClass() {
    return NSStr(UIClassRegistry::registerType<T>());
}

// A new object of the named class, or nil.
id NSClassFromStringMake(const Ref<NSString>& name);

#define QUORVEL_REGISTER_CLASS(T) static const bool quorvelRegistered_##T = (UIClassRegistry::registerType<T>(), true);
