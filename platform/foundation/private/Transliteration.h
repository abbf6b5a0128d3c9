#pragma once
// Internal to the foundation library: transliterators cached per thread, since making one
// (Any-Latin above all) costs far more than using it.
#ifndef QUORVEL_FOUNDATION_INTERNAL
#error "This header is internal to the foundation library; other layers use its public headers."
#endif

#include <unicode/translit.h>

namespace transliteration {
// nullptr when ICU does not know the ID.
const icu::Transliterator* get(const icu::UnicodeString& id, UTransDirection direction);
}  // namespace transliteration
