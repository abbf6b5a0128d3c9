#include "CFString.h"

#include "IcuSupport.h"
#include "Transliteration.h"

bool CFStringTransform(const Ref<NSMutableString>& string, CFRange* range, const QString& transform, bool reverse) {
    if (!string) return false;
    const auto* t = transliteration::get(icusupport::toIcu(transform), reverse ? UTRANS_REVERSE : UTRANS_FORWARD);
    if (!t) return false;
    QString& text = string->mutableQString();
    const CFIndex size = static_cast<CFIndex>(text.size());
    const CFIndex start = range ? range->location : 0;
    const CFIndex length = range ? range->length : size;
    if (start < 0 || length < 0 || start > size || length > size - start) return false;

    icu::UnicodeString u = icusupport::toIcu(text);
    const int32_t limit = t->transliterate(u, static_cast<int32_t>(start), static_cast<int32_t>(start + length));
    if (limit < 0) return false;
    text = icusupport::fromIcu(u);
    if (range) range->length = limit - start;
    return true;
}
