#pragma once
// The object model every Foundation stand-in class shares.
//
// Objects live in std::shared_ptr; nil is nullptr. Identity (the same object,
// not an equal copy) is pointer equality of the shared_ptr. Each class answers
// the class name the platform's own JSON parser gives its instances, because
// callers decide by the text of that name.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

template <class T>
using Ref = std::shared_ptr<T>;

class NSObject;
class NSString;
using id = Ref<NSObject>;
using NSInteger = std::int64_t;
using NSUInteger = std::uint64_t;
using BOOL = bool;

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    // The class name as the platform reports it for this instance ("__NSDictionaryM", "NSNull", ...).
    virtual QString className() const { return QStringLiteral("NSObject"); }
    // The "%@" text of the object.
    virtual QString description() const;
    virtual bool isEqual(const NSObject& other) const { return this == &other; }
    virtual std::size_t hash() const { return std::hash<const void*>{}(this); }
};

// "%@" of any object, nil included: "(null)" for nil.
QString describe(const NSObject* object);
inline QString describe(const id& object) { return describe(object.get()); }

// isKindOfClass: as a checked down-cast; nullptr when the object is nil or of another kind.
template <class T>
Ref<T> as(const id& object) {
    return std::dynamic_pointer_cast<T>(object);
}
template <class T>
bool isKindOf(const id& object) {
    return dynamic_cast<const T*>(object.get()) != nullptr;
}

// Equality and hashing by value, for keys of dictionaries.
struct NSObjectHash {
    std::size_t operator()(const id& object) const { return object ? object->hash() : 0; }
};
struct NSObjectEqual {
    bool operator()(const id& a, const id& b) const {
        if (a == b) return true;
        if (!a || !b) return false;
        return a->isEqual(*b);
    }
};
