#pragma once
// NSString and NSMutableString over QString: lengths and indexes are UTF-16 code units.

#include "NSObject.h"

#include <QByteArray>
#include <QStringList>

class NSData;
class NSCharacterSet;
class NSLocale;

using NSStringEncoding = NSUInteger;
constexpr NSStringEncoding NSUTF8StringEncoding = 4;

using NSComparisonResult = int;
constexpr NSComparisonResult NSOrderedAscending = -1;
constexpr NSComparisonResult NSOrderedSame = 0;
constexpr NSComparisonResult NSOrderedDescending = 1;

using NSStringCompareOptions = NSUInteger;
constexpr NSStringCompareOptions NSCaseInsensitiveSearch = 1;
constexpr NSStringCompareOptions NSDiacriticInsensitiveSearch = 128;
constexpr NSStringCompareOptions NSWidthInsensitiveSearch = 256;

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;
};

class NSString : public NSObject {
public:
    explicit NSString(QString text = {}) : text_(std::move(text)) {}

    static Ref<NSString> string() { return std::make_shared<NSString>(); }
    static Ref<NSString> stringWithString(QString text) { return std::make_shared<NSString>(std::move(text)); }
    // Decodes UTF-8 bytes; nil when they are not valid UTF-8.
    static Ref<NSString> stringWithUTF8Bytes(const QByteArray& bytes);
    // The format's conversions as C's printf makes them, whatever the user's locale: a point
    // before the decimals, no grouping, and %.Nf rounds the exact binary value (so 2.5 gives
    // "2" and 2.675 gives "2.67"). The format is UTF-8 and has no %@. Nil when C cannot
    // format the arguments (a wide string with no multibyte form).
    static Ref<NSString> stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const QString& qString() const { return text_; }
    NSUInteger length() const { return static_cast<NSUInteger>(text_.size()); }
    char16_t characterAtIndex(NSUInteger index) const { return text_.at(static_cast<qsizetype>(index)).unicode(); }

    QString className() const override { return QStringLiteral("__NSCFString"); }
    QString description() const override { return text_; }
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;
    bool isEqualToString(const Ref<NSString>& other) const { return other && other->text_ == text_; }

    Ref<NSString> substringWithRange(NSRange range) const;
    Ref<NSString> substringFromIndex(NSUInteger index) const;
    Ref<NSString> uppercaseString() const;
    bool hasPrefix(const QString& prefix) const { return text_.startsWith(prefix); }
    Ref<NSString> stringByTrimmingCharactersInSet(const NSCharacterSet& set) const;
    // Diacritic folding (NSDiacriticInsensitiveSearch) and case folding on ICU.
    Ref<NSString> stringByFoldingWithOptions(NSStringCompareOptions options, const NSLocale* locale) const;

    // Code-point order, as -compare:.
    NSComparisonResult compare(const Ref<NSString>& other) const;
    // Locale-aware order under the current locale, as -localizedCompare:.
    NSComparisonResult localizedCompare(const Ref<NSString>& other) const;
    // The positions of the texts in ascending order of localizedCompare under the current
    // locale, texts that compare the same in their given order (a stable sort). The order of a
    // list is kept, so sorting the same list again costs a lookup instead of collations.
    static QList<qsizetype> localizedSortOrder(const QStringList& texts);

    // The UTF-8 form; nil when the text has none (an unpaired surrogate).
    Ref<NSData> dataUsingEncoding(NSStringEncoding encoding) const;
    // The bytes a C caller would see from -UTF8String (without the terminator).
    QByteArray UTF8String() const;

    // The longest leading decimal number after white space, read as strtod reads it in the C
    // locale: beyond the range of double it is an infinity of its sign, below it zero; 0 when
    // the text does not begin with a number.
    double doubleValue() const;
    float floatValue() const;
    NSInteger integerValue() const;
    int intValue() const;
    bool boolValue() const;

protected:
    QString text_;
};

class NSMutableString : public NSString {
public:
    using NSString::NSString;
    static Ref<NSMutableString> string() { return std::make_shared<NSMutableString>(); }
    static Ref<NSMutableString> stringWithString(QString text) {
        return std::make_shared<NSMutableString>(std::move(text));
    }

    void appendString(const QString& text) { text_.append(text); }
    void appendString(const Ref<NSString>& text) {
        if (text) text_.append(text->qString());
    }
    void setString(QString text) { text_ = std::move(text); }
    void replaceCharactersInRange(NSRange range, const QString& text);
    QString& mutableQString() { return text_; }
};

// A short way to make a string object from a literal or QString.
inline Ref<NSString> NSStr(QString text) { return NSString::stringWithString(std::move(text)); }
