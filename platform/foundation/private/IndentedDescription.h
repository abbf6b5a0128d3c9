#pragma once
// Internal to the foundation library: the "%@" text of a value nested in a container's
// description, its later lines indented one step further, as the platform prints them.
#ifndef QUORVEL_FOUNDATION_INTERNAL
#error "This header is internal to the foundation library; other layers use its public headers."
#endif

#include "NSObject.h"

inline QString indentDescription(const NSObject* object, const QString& indent) {
    QString text = describe(object);
    text.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return text;
}
