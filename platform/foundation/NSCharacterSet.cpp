#include "NSCharacterSet.h"

#include "IcuSupport.h"

#include <unicode/uniset.h>

struct NSCharacterSet::Impl {
    icu::UnicodeSet set;
};

namespace {
Ref<NSCharacterSet> fromPattern(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto impl = std::make_shared<NSCharacterSet::Impl>();
    impl->set.applyPattern(icu::UnicodeString(pattern, -1, icu::UnicodeString::kInvariant), status);
    // The patterns are fixed text of this file; a failure is a programming error.
    Q_ASSERT(U_SUCCESS(status));
    impl->set.freeze();
    return std::make_shared<NSCharacterSet>(std::move(impl));
}
}  // namespace

Ref<NSCharacterSet> NSCharacterSet::whitespaceAndNewlineCharacterSet() {
    static const Ref<NSCharacterSet> set = fromPattern("[\\u0009\\u000A-\\u000D\\u0085[:Zs:][:Zl:][:Zp:]]");
    return set;
}

Ref<NSCharacterSet> NSCharacterSet::whitespaceCharacterSet() {
    static const Ref<NSCharacterSet> set = fromPattern("[\\u0009[:Zs:]]");
    return set;
}

Ref<NSCharacterSet> NSCharacterSet::decimalDigitCharacterSet() {
    static const Ref<NSCharacterSet> set = fromPattern("[:Nd:]");
    return set;
}

Ref<NSCharacterSet> NSCharacterSet::characterSetWithCharactersInString(const QString& characters) {
    auto impl = std::make_shared<Impl>();
    impl->set.addAll(icusupport::toIcu(characters));
    impl->set.freeze();
    return std::make_shared<NSCharacterSet>(std::move(impl));
}

bool NSCharacterSet::longCharacterIsMember(char32_t codePoint) const {
    return impl_->set.contains(static_cast<UChar32>(codePoint));
}

Ref<NSCharacterSet> NSCharacterSet::invertedSet() const {
    auto impl = std::make_shared<Impl>();
    impl->set.addAll(impl_->set);
    impl->set.complement();
    impl->set.freeze();
    return std::make_shared<NSCharacterSet>(std::move(impl));
}
