#pragma once
// Time zones by IANA name, on ICU.

#include "NSString.h"

#include <QHashFunctions>

class NSTimeZone : public NSObject {
public:
    explicit NSTimeZone(QString name) : name_(std::move(name)) {}

    // The device's zone, detected from TZ or /etc/localtime once and kept until
    // resetSystemTimeZone(), as the platform does.
    static Ref<NSTimeZone> systemTimeZone();
    static Ref<NSTimeZone> localTimeZone() { return systemTimeZone(); }
    static void resetSystemTimeZone();
    // nil for a name ICU does not know.
    static Ref<NSTimeZone> timeZoneWithName(const QString& name);

    const QString& name() const { return name_; }
    // Offset from GMT in seconds at the given moment.
    NSInteger secondsFromGMTForDate(const Ref<class NSDate>& date) const;

    QString className() const override { return QStringLiteral("__NSTimeZone"); }
    QString description() const override { return name_; }
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override { return qHash(name_); }

private:
    QString name_;
};
