#include "ABMultiValue.h"

QString ABMultiValue::description() const {
    QString text = QStringLiteral("ABMultiValue (");
    for (const auto& entry : entries_)
        text +=
            QStringLiteral("\n    %1: %2 %3").arg(entry.identifier).arg(describe(entry.label), describe(entry.value));
    return text + QStringLiteral("\n)");
}

ABMultiValueIdentifier ABMutableMultiValue::addValueAndLabel(const CFTypeRef& value, const CFStringRef& label) {
    if (!isKindOf<NSString>(value)) return kABMultiValueInvalidIdentifier;
    const ABMultiValueIdentifier identifier = nextIdentifier_++;
    entries_.push_back({identifier, label, value});
    return identifier;
}

ABMutableMultiValueRef ABMultiValueCreateMutable(ABPropertyType type) {
    if (type != kABMultiStringPropertyType) return nullptr;
    return std::make_shared<ABMutableMultiValue>(type);
}

bool ABMultiValueAddValueAndLabel(const ABMutableMultiValueRef& multiValue, const CFTypeRef& value,
                                  const CFStringRef& label, ABMultiValueIdentifier* outIdentifier) {
    if (!multiValue) return false;
    const ABMultiValueIdentifier identifier = multiValue->addValueAndLabel(value, label);
    if (identifier == kABMultiValueInvalidIdentifier) return false;
    if (outIdentifier) *outIdentifier = identifier;
    return true;
}

CFIndex ABMultiValueGetCount(const ABMultiValueRef& multiValue) {
    return multiValue ? static_cast<CFIndex>(multiValue->entries().size()) : 0;
}

CFTypeRef ABMultiValueCopyValueAtIndex(const ABMultiValueRef& multiValue, CFIndex index) {
    if (index < 0 || index >= ABMultiValueGetCount(multiValue)) return nullptr;
    return multiValue->entries()[static_cast<std::size_t>(index)].value;
}

CFStringRef ABMultiValueCopyLabelAtIndex(const ABMultiValueRef& multiValue, CFIndex index) {
    if (index < 0 || index >= ABMultiValueGetCount(multiValue)) return nullptr;
    return multiValue->entries()[static_cast<std::size_t>(index)].label;
}
