#pragma once
// NSNumber: signed and unsigned integers, doubles and booleans, with booleans kept
// apart (JSON true and false become booleans, not the numbers 1 and 0).

#include "NSObject.h"

class NSNumber : public NSObject {
public:
    enum class Kind { Bool, Int, UInt, Double };

    static Ref<NSNumber> numberWithBool(bool value);  // the two shared boolean objects
    static Ref<NSNumber> numberWithLongLong(long long value) {
        return std::make_shared<NSNumber>(Kind::Int, value, 0ULL, 0.0);
    }
    static Ref<NSNumber> numberWithInteger(NSInteger value) { return numberWithLongLong(value); }
    static Ref<NSNumber> numberWithInt(int value) { return numberWithLongLong(value); }
    static Ref<NSNumber> numberWithUnsignedLongLong(unsigned long long value) {
        return std::make_shared<NSNumber>(Kind::UInt, 0LL, value, 0.0);
    }
    static Ref<NSNumber> numberWithDouble(double value) {
        return std::make_shared<NSNumber>(Kind::Double, 0LL, 0ULL, value);
    }

    NSNumber(Kind kind, long long i, unsigned long long u, double d) : kind_(kind), i_(i), u_(u), d_(d) {}

    Kind kind() const { return kind_; }
    bool isBool() const { return kind_ == Kind::Bool; }

    bool boolValue() const;
    int intValue() const { return static_cast<int>(longLongValue()); }
    NSInteger integerValue() const { return longLongValue(); }
    long long longLongValue() const;
    unsigned long long unsignedLongLongValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }

    QString className() const override;
    QString description() const override;  // decimal text; booleans "1" and "0"
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;

private:
    Kind kind_;
    long long i_;
    unsigned long long u_;
    double d_;
};

inline Ref<NSNumber> NSNum(long long v) { return NSNumber::numberWithLongLong(v); }
