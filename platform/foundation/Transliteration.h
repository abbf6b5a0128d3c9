#pragma once
// Internal to the foundation library: transliterators cached per thread, since making one
// (Any-Latin above all) costs far more than using it.

#include <unicode/translit.h>

namespace transliteration {
// nullptr when ICU does not know the ID.
const icu::Transliterator* get(const icu::UnicodeString& id, UTransDirection direction);
}  // namespace transliteration
