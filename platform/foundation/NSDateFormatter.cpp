#include "NSDateFormatter.h"

#include "IcuSupport.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

struct NSDateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

NSDateFormatter::NSDateFormatter()
    : locale_(NSLocale::currentLocale()), timeZone_(NSTimeZone::systemTimeZone()), impl_(std::make_unique<Impl>()) {
    rebuild();
}

NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setDateFormat(const QString& format) {
    format_ = format;
    rebuild();
}

void NSDateFormatter::setLocale(Ref<NSLocale> locale) {
    locale_ = locale ? std::move(locale) : NSLocale::currentLocale();
    rebuild();
}

void NSDateFormatter::setTimeZone(Ref<NSTimeZone> timeZone) {
    timeZone_ = timeZone ? std::move(timeZone) : NSTimeZone::systemTimeZone();
    rebuild();
}

void NSDateFormatter::rebuild() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(locale_->localeIdentifier().toUtf8().constData());
    impl_->format = std::make_unique<icu::SimpleDateFormat>(icusupport::toIcu(format_), locale, status);
    if (U_FAILURE(status)) {
        impl_->format.reset();
        return;
    }
    impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icusupport::toIcu(timeZone_->name())));
}

Ref<NSString> NSDateFormatter::stringFromDate(const Ref<NSDate>& date) const {
    if (!date || !impl_->format) return NSString::string();
    icu::UnicodeString out;
    impl_->format->format(date->timeIntervalSince1970() * 1000.0, out);
    return NSString::stringWithString(icusupport::fromIcu(out));
}

Ref<NSDate> NSDateFormatter::dateFromString(const Ref<NSString>& string) const {
    if (!string || !impl_->format) return nullptr;
    const icu::UnicodeString text = icusupport::toIcu(string->qString());
    icu::ParsePosition position(0);
    impl_->format->setLenient(false);
    const UDate when = impl_->format->parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return nullptr;
    return NSDate::dateWithTimeIntervalSince1970(when / 1000.0);
}
