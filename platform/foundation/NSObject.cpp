#include "NSObject.h"

QString NSObject::description() const {
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(reinterpret_cast<quintptr>(this), 0, 16);
}

QString describe(const NSObject* object) { return object ? object->description() : QStringLiteral("(null)"); }
