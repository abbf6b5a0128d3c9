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
