#pragma once
#include "NSObject.h"

#include <functional>

using NSTimeInterval = double;

class NSDate : public NSObject {
public:
    explicit NSDate(NSTimeInterval secondsSince1970) : t_(secondsSince1970) {}

    // The current moment, read from the clock (see setClockForTesting).
    static Ref<NSDate> date();
    static Ref<NSDate> dateWithTimeIntervalSince1970(NSTimeInterval seconds) {
        return std::make_shared<NSDate>(seconds);
    }
    NSTimeInterval timeIntervalSince1970() const { return t_; }

    // A test seam: replaces the wall clock that date() reads; an empty function restores it.
    static void setClockForTesting(std::function<NSTimeInterval()> clock);

    QString className() const override { return QStringLiteral("__NSDate"); }
    QString description() const override;  // "2026-01-03 06:09:00 +0000"
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override { return std::hash<double>{}(t_); }

private:
    NSTimeInterval t_;
};
