/*
 * Reads hexadecimal numbers from a string, first skipping the characters of skipped_ (white space
 * and line ends unless changed). isAtEnd() skips without moving, scanHexLongLong() moves location_
 * past the digits only on success, and scanHexInt() reads through it and clamps the result.
 */
#include "NSScanner.h"

#include <climits>

// A null string becomes an empty one, so string_ is never null after construction.
NSScanner::NSScanner(Ref<NSString> string)
    : string_(string ? std::move(string) : NSString::string()),
      skipped_(NSCharacterSet::whitespaceAndNewlineCharacterSet()) {}

qsizetype NSScanner::skip(qsizetype from) const {
    const QString& text = string_->qString();
    while (skipped_ && from < text.size() && skipped_->characterIsMember(text[from].unicode())) ++from;
    return from;
}

bool NSScanner::isAtEnd() const { return skip(static_cast<qsizetype>(location_)) >= string_->qString().size(); }

bool NSScanner::scanHexLongLong(unsigned long long* result) {
    const QString& text = string_->qString();
    qsizetype i = skip(static_cast<qsizetype>(location_));
    const auto hexValue = [&](qsizetype at) -> int {
        if (at >= text.size()) return -1;
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a hex digit follows it; otherwise the 0 is the number.
    if (hexValue(i) == 0 && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') && hexValue(i + 2) >= 0)
        i += 2;
    // Example: in "0xG" no hex digit follows the x, so no prefix is taken; 0 is read and location_
    // ends at 1.
    if (hexValue(i) < 0) return false;
    unsigned long long value = 0;
    bool overflow = false;
    for (int d; (d = hexValue(i)) >= 0; ++i) {
        // Past ULLONG_MAX >> 4 the next shift would drop high bits; the remaining digits are still
        // consumed and the result is ULLONG_MAX.
        if (value > (ULLONG_MAX >> 4)) overflow = true;
        value = (value << 4) | static_cast<unsigned>(d);
    }
    location_ = static_cast<NSUInteger>(i);
    if (result) *result = overflow ? ULLONG_MAX : value;
    return true;
}

bool NSScanner::scanHexInt(unsigned* result) {
    unsigned long long value = 0;
    if (!scanHexLongLong(&value)) return false;
    // Example: "1FFFFFFFF" is 8589934591, above UINT_MAX, so *result is UINT_MAX.
    if (result) *result = value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value);
    return true;
}
