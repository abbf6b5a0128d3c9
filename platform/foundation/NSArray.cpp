#include "NSArray.h"

#include "IndentedDescription.h"

QString NSArray::description() const {
    QString text = QStringLiteral("(\n");
    for (std::size_t i = 0; i < items_.size(); ++i) {
        text += QStringLiteral("    ") + indentDescription(items_[i].get(), QStringLiteral("    "));
        text += i + 1 < items_.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    text += QLatin1Char(')');
    return text;
}

bool NSArray::isEqual(const NSObject& other) const {
    const auto* a = dynamic_cast<const NSArray*>(&other);
    if (!a || a->items_.size() != items_.size()) return false;
    const NSObjectEqual eq;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!eq(items_[i], a->items_[i])) return false;
    return true;
}

void NSMutableArray::insertObject(id object, NSUInteger index) {
    if (object && index <= items_.size())
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}
