#include "NSLocale.h"

#include <unicode/locid.h>

Ref<NSLocale> NSLocale::currentLocale() {
    const icu::Locale& locale = icu::Locale::getDefault();
    return std::make_shared<NSLocale>(QString::fromUtf8(locale.getName()));
}
