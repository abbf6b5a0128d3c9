#pragma once
// Internal to the foundation library: conversions between QString and ICU strings.
// Both are UTF-16, so these copy code units without re-encoding.
#ifndef QUORVEL_FOUNDATION_INTERNAL
#error "This header is internal to the foundation library; other layers use its public headers."
#endif

#include <QString>

#include <unicode/unistr.h>

namespace icusupport {

inline icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

inline QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace icusupport
