/*
 * A process-wide table maps class names to factories, behind a single mutex. Both are
 * function-local statics, so QUORVEL_REGISTER_CLASS can register from static initialisers in any
 * translation unit, whatever their order. nameOfType gives the unqualified, demangled name that
 * registration uses as its key. NSClassFromStringMake looks up and calls a factory.
 */
#include "UIClassRegistry.h"

#include <QHash>
#include <QMutex>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace {
QMutex& registryMutex() {
    static QMutex m;
    return m;
}
QHash<QString, UIClassRegistry::Factory>& registry() {
    static QHash<QString, UIClassRegistry::Factory> r;
    return r;
}
}  // namespace

void UIClassRegistry::registerClass(const QString& name, Factory factory) {
    QMutexLocker lock(&registryMutex());
    // Registering a name again replaces its factory, so the last registration wins.
    registry().insert(name, std::move(factory));
}

UIClassRegistry::Factory UIClassRegistry::factoryForName(const QString& name) {
    QMutexLocker lock(&registryMutex());
    // An unknown name yields an empty Factory, which callers test as false.
    return registry().value(name);
}

QString UIClassRegistry::nameOfType(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, so the result is freed with free. If demangling fails,
    // the mangled name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled.get()) : QString::fromLatin1(type.name());
    // The platform's names carry no namespace.
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

id NSClassFromStringMake(const Ref<NSString>& name) {
    if (!name) return nullptr;
    const auto factory = UIClassRegistry::factoryForName(name->qString());
    return factory ? factory() : nullptr;
}
