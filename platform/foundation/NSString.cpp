#include "NSString.h"

#include "IcuSupport.h"
#include "NSCharacterSet.h"
#include "NSData.h"
#include "NSLocale.h"
#include "Transliteration.h"

#include <QHash>
#include <QStringList>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <locale.h>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {
// The code point that starts at i, and how many UTF-16 units it takes.
char32_t codePointAt(const QString& text, qsizetype i, int* units) {
    const char16_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
    }
    *units = 1;
    return c;
}

// The code point that ends just before end, and how many units it takes.
char32_t codePointBefore(const QString& text, qsizetype end, int* units) {
    const char16_t c = text.at(end - 1).unicode();
    if (QChar::isLowSurrogate(c) && end >= 2 && QChar::isHighSurrogate(text.at(end - 2).unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(text.at(end - 2).unicode(), c);
    }
    *units = 1;
    return c;
}

// The application object sets the user's locale, whose decimal point may be a comma; numbers
// in texts the platform formats or reads always use a point.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Makes the C locale the calling thread's for its lifetime.
class InCLocale {
public:
    InCLocale() : previous_(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}
    ~InCLocale() {
        if (previous_) uselocale(previous_);
    }
    InCLocale(const InCLocale&) = delete;
    InCLocale& operator=(const InCLocale&) = delete;

private:
    locale_t previous_;
};

icu::Locale icuLocale(const NSLocale* locale) {
    if (!locale) return icu::Locale::getDefault();
    return icu::Locale(locale->localeIdentifier().toUtf8().constData());
}
}  // namespace

Ref<NSString> NSString::stringByTrimmingCharactersInSet(const NSCharacterSet& set) const {
    qsizetype begin = 0;
    qsizetype end = text_.size();
    int units = 0;
    while (begin < end && set.longCharacterIsMember(codePointAt(text_, begin, &units))) begin += units;
    while (end > begin && set.longCharacterIsMember(codePointBefore(text_, end, &units))) end -= units;
    return stringWithString(text_.mid(begin, end - begin));
}

Ref<NSString> NSString::stringByFoldingWithOptions(NSStringCompareOptions options, const NSLocale* locale) const {
    icu::UnicodeString u = icusupport::toIcu(text_);
    if (options & NSWidthInsensitiveSearch) {
        // Full-width forms to their ASCII letters, half-width kana to the usual kana.
        static const icu::UnicodeString id("[[:East_Asian_Width=Fullwidth:][:East_Asian_Width=Halfwidth:]] Any-NFKC",
                                           -1, icu::UnicodeString::kInvariant);
        if (const auto* t = transliteration::get(id, UTRANS_FORWARD)) t->transliterate(u);
    }
    if (options & NSDiacriticInsensitiveSearch) {
        static const icu::UnicodeString id("NFD; [:Nonspacing Mark:] Remove; NFC", -1, icu::UnicodeString::kInvariant);
        if (const auto* t = transliteration::get(id, UTRANS_FORWARD)) t->transliterate(u);
    }
    if (options & NSCaseInsensitiveSearch) {
        // Turkish and Azeri fold the dotted and dotless i their own way.
        const QByteArray lang = QByteArray(icuLocale(locale).getLanguage());
        u.foldCase(lang == "tr" || lang == "az" ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    }
    return stringWithString(icusupport::fromIcu(u));
}

namespace {
// A list's hash from each text's length and its first and last units: the lists that are sorted
// again and again are short lists of short keys, which this tells apart at a fraction of the
// cost of hashing every character; lists that collide are still told apart by comparing them.
struct ListHash {
    std::size_t operator()(const QStringList& texts) const {
        std::size_t h = static_cast<std::size_t>(texts.size());
        for (const QString& text : texts) {
            h = h * 31 + static_cast<std::size_t>(text.size());
            if (!text.isEmpty()) h = (h * 31 + text.front().unicode()) * 31 + text.back().unicode();
        }
        return h;
    }
};

// The current locale's collator and the orders it has given, kept per thread (ICU collators
// are not to be shared between threads) and per locale, so that a change of the default locale
// gives another collator and other orders, never the old locale's.
struct Collation {
    std::unique_ptr<icu::Collator> collator;  // null when ICU has none for the locale
    std::unordered_map<QStringList, QList<qsizetype>, ListHash> orders;
};

// The current locale is ICU's default one (NSLocale::currentLocale); sorting compares many times,
// so the collator is looked up by the locale's name without making a locale object.
Collation& currentCollation() {
    const icu::Locale& locale = icu::Locale::getDefault();
    thread_local std::map<std::string, Collation, std::less<>> collations;
    auto it = collations.find(std::string_view(locale.getName()));
    if (it == collations.end()) {
        UErrorCode status = U_ZERO_ERROR;
        Collation collation;
        collation.collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) collation.collator.reset();
        it = collations.emplace(locale.getName(), std::move(collation)).first;
    }
    return it->second;
}

// The text's code units as big-endian pairs of bytes: their byte order is QString::compare's,
// the order localizedCompare falls back to without a collator.
QByteArray codeUnitKey(const QString& text) {
    QByteArray key(text.size() * 2, Qt::Uninitialized);
    char* p = key.data();
    for (const QChar c : text) {
        *p++ = static_cast<char>(c.unicode() >> 8);
        *p++ = static_cast<char>(c.unicode() & 0xFF);
    }
    return key;
}

// A key whose byte order is the collator's order of the texts: comparing two keys costs a byte
// comparison where comparing the texts costs a collation.
QByteArray sortKey(const icu::Collator* collator, const QString& text) {
    if (!collator) return codeUnitKey(text);
    const auto* units = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    QByteArray key(64, Qt::Uninitialized);
    int32_t size =
        collator->getSortKey(units, length, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (size > key.size()) {
        key.resize(size);
        size = collator->getSortKey(units, length, reinterpret_cast<uint8_t*>(key.data()), size);
    }
    if (size <= 0) return codeUnitKey(text);
    key.truncate(size);
    return key;
}

QList<qsizetype> sortedPositions(const icu::Collator* collator, const QStringList& texts) {
    std::vector<QByteArray> keys;
    keys.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) keys.push_back(sortKey(collator, text));
    QList<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), qsizetype{0});
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    return order;
}
}  // namespace

NSComparisonResult NSString::localizedCompare(const Ref<NSString>& other) const {
    const icu::Collator* collator = currentCollation().collator.get();
    const QString& b = other ? other->text_ : QString();
    if (!collator) return compare(other);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        collator->compare(reinterpret_cast<const UChar*>(text_.utf16()), static_cast<int32_t>(text_.size()),
                          reinterpret_cast<const UChar*>(b.utf16()), static_cast<int32_t>(b.size()), status);
    if (U_FAILURE(status)) return compare(other);
    return r == UCOL_LESS ? NSOrderedAscending : (r == UCOL_GREATER ? NSOrderedDescending : NSOrderedSame);
}

QList<qsizetype> NSString::localizedSortOrder(const QStringList& texts) {
    // A program signs the same few key lists again and again; one that sorts ever new lists
    // starts the store again now and then rather than let it grow.
    constexpr std::size_t kMaximumKeptOrders = 256;
    Collation& collation = currentCollation();
    auto it = collation.orders.find(texts);
    if (it == collation.orders.end()) {
        if (collation.orders.size() >= kMaximumKeptOrders) collation.orders.clear();
        it = collation.orders.emplace(texts, sortedPositions(collation.collator.get(), texts)).first;
    }
    return it->second;
}

Ref<NSData> NSString::dataUsingEncoding(NSStringEncoding encoding) const {
    if (encoding != NSUTF8StringEncoding) return nullptr;
    // An unpaired surrogate has no UTF-8 form.
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const char16_t c = text_.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text_.size() || !QChar::isLowSurrogate(text_.at(i + 1).unicode())) return nullptr;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return nullptr;
        }
    }
    return NSData::dataWithBytes(text_.toUtf8());
}

Ref<NSString> NSString::stringWithFormat(const char* format, ...) {
    if (!format) return nullptr;
    const InCLocale inC;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    Ref<NSString> result;
    if (length >= 0) {
        QByteArray bytes(length, Qt::Uninitialized);
        std::vsnprintf(bytes.data(), static_cast<std::size_t>(length) + 1, format, again);
        result = stringWithString(QString::fromUtf8(bytes));
    }
    va_end(again);
    return result;
}

double NSString::doubleValue() const {
    // Like the platform: leading white space skipped, the longest numeric prefix read, 0 otherwise.
    const QString t = text_.trimmed();
    qsizetype end = 0;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (end < t.size() && (t[end] == u'+' || t[end] == u'-')) ++end;
    qsizetype digits = 0;
    while (end < t.size() && isDigit(t[end])) ++end, ++digits;
    if (end < t.size() && t[end] == u'.') {
        ++end;
        while (end < t.size() && isDigit(t[end])) ++end, ++digits;
    }
    if (digits == 0) return 0.0;
    if (end < t.size() && (t[end] == u'e' || t[end] == u'E')) {
        qsizetype e = end + 1;
        if (e < t.size() && (t[e] == u'+' || t[e] == u'-')) ++e;
        if (e < t.size() && isDigit(t[e])) {
            while (e < t.size() && isDigit(t[e])) ++e;
            end = e;
        }
    }
    // The prefix is plain ASCII and whole for strtod, which gives an infinity past the range of
    // double and zero below it, as the platform does.
    const QByteArray number = t.left(end).toLatin1();
    return cLocale() ? strtod_l(number.constData(), nullptr, cLocale()) : std::strtod(number.constData(), nullptr);
}

float NSString::floatValue() const { return static_cast<float>(doubleValue()); }

Ref<NSString> NSString::stringWithUTF8Bytes(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // QString replaces bad sequences with U+FFFD; a round trip tells whether the bytes were valid.
    if (text.contains(QChar::ReplacementCharacter) && text.toUtf8() != bytes) return nullptr;
    return stringWithString(std::move(text));
}

bool NSString::isEqual(const NSObject& other) const {
    // Dictionary keys are nearly always plain strings: checking for exactly this class costs less
    // than a cast through the hierarchy, which the other kinds still take.
    const auto* s = typeid(other) == typeid(NSString) ? static_cast<const NSString*>(&other)
                                                      : dynamic_cast<const NSString*>(&other);
    return s && s->text_ == text_;
}

std::size_t NSString::hash() const { return qHash(text_); }

Ref<NSString> NSString::substringWithRange(NSRange range) const {
    return stringWithString(text_.mid(static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length)));
}

Ref<NSString> NSString::substringFromIndex(NSUInteger index) const {
    return stringWithString(text_.mid(static_cast<qsizetype>(index)));
}

Ref<NSString> NSString::uppercaseString() const { return stringWithString(text_.toUpper()); }

NSComparisonResult NSString::compare(const Ref<NSString>& other) const {
    const int c = QString::compare(text_, other ? other->text_ : QString());
    return c < 0 ? NSOrderedAscending : (c > 0 ? NSOrderedDescending : NSOrderedSame);
}

QByteArray NSString::UTF8String() const { return text_.toUtf8(); }

NSInteger NSString::integerValue() const {
    const QString t = text_.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'+' || t[end] == u'-')) ++end;
    while (end < t.size() && t[end] >= u'0' && t[end] <= u'9') ++end;
    bool ok = false;
    const long long v = t.left(end).toLongLong(&ok);
    return ok ? v : 0;
}

int NSString::intValue() const { return static_cast<int>(integerValue()); }

bool NSString::boolValue() const {
    const QString t = text_.trimmed();
    if (t.isEmpty()) return false;
    const QChar c = t[0];
    if (c == u'Y' || c == u'y' || c == u'T' || c == u't') return true;
    return integerValue() != 0 || (c >= u'1' && c <= u'9');
}

void NSMutableString::replaceCharactersInRange(NSRange range, const QString& text) {
    text_.replace(static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length), text);
}
