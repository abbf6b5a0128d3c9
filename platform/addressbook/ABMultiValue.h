#pragma once
// Multi-values: ordered lists of (identifier, label, value) entries, such as a
// person's phone numbers.

#include "CFBase.h"

#include <QVarLengthArray>

#include <span>

using ABPropertyType = std::uint32_t;
constexpr ABPropertyType kABInvalidPropertyType = 0x0;
constexpr ABPropertyType kABStringPropertyType = 0x1;
constexpr ABPropertyType kABMultiValueMask = 0x100;
constexpr ABPropertyType kABMultiStringPropertyType = kABMultiValueMask | kABStringPropertyType;

using ABMultiValueIdentifier = std::int32_t;
constexpr ABMultiValueIdentifier kABMultiValueInvalidIdentifier = -1;

class ABMultiValue : public NSObject {
public:
    struct Entry {
        ABMultiValueIdentifier identifier;
        CFStringRef label;  // may be nil
        CFTypeRef value;
    };

    explicit ABMultiValue(ABPropertyType type) : type_(type) {}
    ABMultiValue(ABPropertyType type, std::span<const Entry> entries, ABMultiValueIdentifier nextIdentifier)
        : type_(type), entries_(entries.begin(), entries.end()), nextIdentifier_(nextIdentifier) {}

    ABPropertyType propertyType() const { return type_; }
    std::span<const Entry> entries() const { return {entries_.data(), static_cast<std::size_t>(entries_.size())}; }
    ABMultiValueIdentifier nextIdentifier() const { return nextIdentifier_; }

    QString className() const override { return QStringLiteral("ABMultiValue"); }
    QString description() const override;

protected:
    ABPropertyType type_;
    // Nearly every person has one number: that one is kept in the object itself, and a run that
    // makes a multi-value and its copy per contact puts no list on the heap for either.
    QVarLengthArray<Entry, 1> entries_;
    ABMultiValueIdentifier nextIdentifier_ = 0;
};

class ABMutableMultiValue : public ABMultiValue {
public:
    using ABMultiValue::ABMultiValue;
    QString className() const override { return QStringLiteral("ABMutableMultiValue"); }

    // Appends an entry and returns its identifier; invalid when the value has the wrong kind.
    ABMultiValueIdentifier addValueAndLabel(const CFTypeRef& value, const CFStringRef& label);
};

using ABMultiValueRef = Ref<ABMultiValue>;
using ABMutableMultiValueRef = Ref<ABMutableMultiValue>;

// A new empty mutable multi-value. This address book keeps multi-values of strings only
// (kABMultiStringPropertyType); any other type gives nil.
ABMutableMultiValueRef ABMultiValueCreateMutable(ABPropertyType type);

// Adds value under label (nil for none). False, and nothing added, when the multi-value is
// nil or the value is not a string. outIdentifier, when given, receives the new entry's identifier.
bool ABMultiValueAddValueAndLabel(const ABMutableMultiValueRef& multiValue, const CFTypeRef& value,
                                  const CFStringRef& label, ABMultiValueIdentifier* outIdentifier);

CFIndex ABMultiValueGetCount(const ABMultiValueRef& multiValue);
// The value or label at index; nil when the index is out of range.
CFTypeRef ABMultiValueCopyValueAtIndex(const ABMultiValueRef& multiValue, CFIndex index);
CFStringRef ABMultiValueCopyLabelAtIndex(const ABMultiValueRef& multiValue, CFIndex index);
