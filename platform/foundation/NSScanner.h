#pragma once
// A scanner over a string; skips white space and line ends before each value, as the platform's.

#include "NSCharacterSet.h"
#include "NSString.h"

class NSScanner : public NSObject {
public:
    explicit NSScanner(Ref<NSString> string);
    static Ref<NSScanner> scannerWithString(const Ref<NSString>& string) { return std::make_shared<NSScanner>(string); }

    // Reads hexadecimal digits, after an optional "0x" or "0X". On overflow the digits are all
    // read and *result is UINT_MAX. False (and the position unchanged) when no digit follows.
    bool scanHexInt(unsigned* result);
    bool scanHexLongLong(unsigned long long* result);

    NSUInteger scanLocation() const { return location_; }
    void setScanLocation(NSUInteger location) { location_ = location; }
    bool isAtEnd() const;
    const Ref<NSString>& string() const { return string_; }
    void setCharactersToBeSkipped(Ref<NSCharacterSet> set) { skipped_ = std::move(set); }

    QString className() const override { return QStringLiteral("NSConcreteScanner"); }

private:
    qsizetype skip(qsizetype from) const;
    Ref<NSString> string_;
    Ref<NSCharacterSet> skipped_;
    NSUInteger location_ = 0;
};
