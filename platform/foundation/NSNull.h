#pragma once
#include "NSObject.h"

// The one null object; "%@" gives "<null>".
class NSNull : public NSObject {
public:
    static const Ref<NSNull>& null();
    QString className() const override { return QStringLiteral("NSNull"); }
    QString description() const override { return QStringLiteral("<null>"); }
    bool isEqual(const NSObject& other) const override { return dynamic_cast<const NSNull*>(&other) != nullptr; }
    std::size_t hash() const override { return 0x6e756c6cu; }
};
