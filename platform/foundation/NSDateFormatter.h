#pragma once
// Date formatting with ICU date patterns ("MMddHHmm", "yyyy-MM-dd HH:mm:ss").
// A new formatter uses the current locale (with its calendar) and the system time zone.

#include "NSDate.h"
#include "NSLocale.h"
#include "NSString.h"
#include "NSTimeZone.h"

#include <memory>

class NSDateFormatter : public NSObject {
public:
    NSDateFormatter();
    ~NSDateFormatter() override;

    const QString& dateFormat() const { return format_; }
    void setDateFormat(const QString& format);
    const Ref<NSLocale>& locale() const { return locale_; }
    void setLocale(Ref<NSLocale> locale);  // nil: the current locale
    const Ref<NSTimeZone>& timeZone() const { return timeZone_; }
    void setTimeZone(Ref<NSTimeZone> timeZone);  // nil: the system time zone

    // The date in the format; the empty string for nil.
    Ref<NSString> stringFromDate(const Ref<NSDate>& date) const;
    // The date the whole string gives in the format; nil when it does not fit.
    Ref<NSDate> dateFromString(const Ref<NSString>& string) const;

    QString className() const override { return QStringLiteral("NSDateFormatter"); }

private:
    struct Impl;
    void rebuild();
    QString format_;
    Ref<NSLocale> locale_;
    Ref<NSTimeZone> timeZone_;
    std::unique_ptr<Impl> impl_;
};
