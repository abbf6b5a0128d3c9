#pragma once
// The Core Foundation string transform, on ICU transliterators.

#include "NSString.h"

using CFIndex = long;

struct CFRange {
    CFIndex location = 0;
    CFIndex length = 0;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

// Transform identifiers are ICU transliterator IDs, as on the platform.
inline const QString kCFStringTransformToLatin = QStringLiteral("Any-Latin");
inline const QString kCFStringTransformLatinHiragana = QStringLiteral("Latin-Hiragana");
inline const QString kCFStringTransformStripCombiningMarks = QStringLiteral("NFD; [:Mn:] Remove; NFC");

// Transliterates string in place, over range (the whole string when range is null), forward or
// reversed. On return range holds the changed range. False when the transform is unknown, the
// range lies outside the string or string is nil; the string is then unchanged.
bool CFStringTransform(const Ref<NSMutableString>& string, CFRange* range, const QString& transform, bool reverse);
