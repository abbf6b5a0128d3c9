#pragma once
// Internal to the foundation library: conversions between QString and ICU strings.
// Both are UTF-16, so these copy code units without re-encoding.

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
