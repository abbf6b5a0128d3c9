#include "CFString.h"

#include "IcuSupport.h"
#include "Transliteration.h"

#include <map>
#include <memory>
#include <utility>

namespace transliteration {
const icu::Transliterator* get(const icu::UnicodeString& id, UTransDirection direction) {
    thread_local std::map<std::pair<icu::UnicodeString, int>, std::unique_ptr<icu::Transliterator>> cache;
    const auto key = std::make_pair(id, static_cast<int>(direction));
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(id, direction, status));
        if (U_FAILURE(status)) t.reset();
        it = cache.emplace(key, std::move(t)).first;
    }
    return it->second.get();
}
}  // namespace transliteration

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
