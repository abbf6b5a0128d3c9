#include "NSNumber.h"

#include <QLocale>

#include <cmath>
#include <limits>

Ref<NSNumber> NSNumber::numberWithBool(bool value) {
    static const Ref<NSNumber> yes = std::make_shared<NSNumber>(Kind::Bool, 1LL, 1ULL, 1.0);
    static const Ref<NSNumber> no = std::make_shared<NSNumber>(Kind::Bool, 0LL, 0ULL, 0.0);
    return value ? yes : no;
}

bool NSNumber::boolValue() const {
    switch (kind_) {
        case Kind::Bool:
        case Kind::Int:
            return i_ != 0;
        case Kind::UInt:
            return u_ != 0;
        case Kind::Double:
            return d_ != 0.0;
    }
    return false;
}

long long NSNumber::longLongValue() const {
    switch (kind_) {
        case Kind::Bool:
        case Kind::Int:
            return i_;
        case Kind::UInt:
            return static_cast<long long>(u_);
        case Kind::Double:
            if (std::isnan(d_)) return 0;
            if (d_ >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
            if (d_ <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
            return static_cast<long long>(d_);
    }
    return 0;
}

unsigned long long NSNumber::unsignedLongLongValue() const {
    switch (kind_) {
        case Kind::UInt:
            return u_;
        case Kind::Double:
            return d_ <= 0 || std::isnan(d_) ? 0ULL : static_cast<unsigned long long>(d_);
        default:
            return static_cast<unsigned long long>(i_);
    }
}

double NSNumber::doubleValue() const {
    switch (kind_) {
        case Kind::Bool:
        case Kind::Int:
            return static_cast<double>(i_);
        case Kind::UInt:
            return static_cast<double>(u_);
        case Kind::Double:
            return d_;
    }
    return 0.0;
}

QString NSNumber::className() const {
    return kind_ == Kind::Bool ? QStringLiteral("__NSCFBoolean") : QStringLiteral("__NSCFNumber");
}

QString NSNumber::description() const {
    switch (kind_) {
        case Kind::Bool:
        case Kind::Int:
            return QString::number(i_);
        case Kind::UInt:
            return QString::number(u_);
        case Kind::Double: {
            if (d_ == std::floor(d_) && std::fabs(d_) < 1e15) return QString::number(static_cast<long long>(d_));
            // Shortest text that reads back as the same double.
            return QString::number(d_, 'g', QLocale::FloatingPointShortest);
        }
    }
    return {};
}

bool NSNumber::isEqual(const NSObject& other) const {
    const auto* n = dynamic_cast<const NSNumber*>(&other);
    if (!n) return false;
    if (kind_ == Kind::Double || n->kind_ == Kind::Double) return doubleValue() == n->doubleValue();
    if (kind_ == Kind::UInt || n->kind_ == Kind::UInt) {
        if ((kind_ != Kind::UInt && i_ < 0) || (n->kind_ != Kind::UInt && n->i_ < 0)) return false;
        return unsignedLongLongValue() == n->unsignedLongLongValue();
    }
    return i_ == n->i_;
}

std::size_t NSNumber::hash() const {
    const double d = doubleValue();
    return std::hash<double>{}(d);
}
