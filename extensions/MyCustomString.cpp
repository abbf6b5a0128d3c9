#include "MyCustomString.h"

#include <cstring>

namespace MyCustomString {
namespace {
BOOL matches(const QString& pattern, const Ref<NSString>& candidate) {
    const auto predicate = NSPredicate::predicateWithFormat(QStringLiteral("SELF MATCHES %@"), {NSStr(pattern)});
    return predicate && predicate->evaluateWithObject(candidate);
}
}  // namespace

Ref<NSString> absoluteString(const Ref<NSString>& self) {
    if (!self) return nullptr;
    // Trimmed by the white-space-and-newline set, then by the white-space set; the second set lies
    // within the first, so the second trim finds nothing left at the ends and its result is the
    // first one's text: the first one's new string serves.
    return self->stringByTrimmingCharactersInSet(*NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

Ref<NSString> md5_32Bit_String(const Ref<NSString>& self) {
    if (!self) return nullptr;
    // A C string: the hashed input ends at the first zero byte. An unpaired surrogate, which
    // has no UTF-8 form, is hashed as the '?' that stands in for it.
    const QByteArray utf8 = self->UTF8String();
    const CC_LONG length = static_cast<CC_LONG>(std::strlen(utf8.constData()));
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5(utf8.constData(), length, digest);
    // "%02x" of each byte, then upper case: written at once as upper-case digits.
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    QString hex(2 * CC_MD5_DIGEST_LENGTH, Qt::Uninitialized);
    QChar* p = hex.data();
    for (const unsigned char byte : digest) {
        *p++ = QChar(kHex[byte >> 4]);
        *p++ = QChar(kHex[byte & 0xF]);
    }
    return NSStr(std::move(hex));
}

Ref<NSString> onlyIntegerString(const Ref<NSString>& self) {
    if (!self) return nullptr;
    if (self->length() == 0) return self;
    const auto predicate =
        NSPredicate::predicateWithFormat(QStringLiteral("SELF MATCHES %@"), {NSStr(QStringLiteral("^[0-9]*$"))});
    auto result = NSMutableString::string();
    for (NSUInteger i = 0; i < self->length(); ++i) {
        const auto unit = self->substringWithRange(NSRange{i, 1});
        if (predicate->evaluateWithObject(unit)) result->appendString(unit);
    }
    return result;
}

Ref<NSString> pinyinString(const Ref<NSString>& self) {
    if (!self) return nullptr;
    auto copy = NSMutableString::stringWithString(self->qString());
    CFStringTransform(copy, nullptr, kCFStringTransformToLatin, false);
    const auto locale = NSLocale::currentLocale();
    return copy->stringByFoldingWithOptions(NSDiacriticInsensitiveSearch, locale.get());
}

id dictionary(const Ref<NSString>& self) {
    if (!self) return nullptr;
    const auto data = self->dataUsingEncoding(NSUTF8StringEncoding);
    if (!data) return nullptr;
    Ref<NSError> error;
    id object = NSJSONSerialization::JSONObjectWithData(data, NSJSONReadingMutableContainers, &error);
    if (error) return nullptr;
    return object;
}

Ref<NSString> random32bitString() {
    QByteArray letters(32, 'A');
    for (char& c : letters) c = static_cast<char>('A' + arc4random_uniform(26));
    return NSString::stringWithUTF8Bytes(letters);
}

BOOL isValidateEmail(const Ref<NSString>&, const Ref<NSString>& email) {
    return matches(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"), email);
}

BOOL isValidateMobile(const Ref<NSString>&, const Ref<NSString>& mobile) {
    if (matches(QStringLiteral("^((13[0-9])|(15[^4,\\D])|(18[0,0-9]))\\d{8}$"), mobile)) return true;
    return matches(QStringLiteral("^1(7[0-9])\\d{8}$"), mobile);
}

BOOL isValidateQQ(const Ref<NSString>&, const Ref<NSString>& qq) {
    return matches(QStringLiteral("^[1-9](\\d){4,9}$"), qq);
}

}  // namespace MyCustomString
