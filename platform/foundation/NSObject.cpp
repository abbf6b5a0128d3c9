#include "NSArray.h"
#include "NSData.h"
#include "NSDate.h"
#include "NSDictionary.h"
#include "NSError.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSString.h"

#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

QString NSObject::description() const {
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(reinterpret_cast<quintptr>(this), 0, 16);
}

QString describe(const NSObject* object) { return object ? object->description() : QStringLiteral("(null)"); }

// ---- NSNull

const Ref<NSNull>& NSNull::null() {
    static const Ref<NSNull> instance = std::make_shared<NSNull>();
    return instance;
}

// ---- NSNumber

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

// ---- NSString (the parts that need no ICU)

Ref<NSString> NSString::stringWithUTF8Bytes(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // QString replaces bad sequences with U+FFFD; a round trip tells whether the bytes were valid.
    if (text.contains(QChar::ReplacementCharacter) && text.toUtf8() != bytes) return nullptr;
    return stringWithString(std::move(text));
}

bool NSString::isEqual(const NSObject& other) const {
    const auto* s = dynamic_cast<const NSString*>(&other);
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

// ---- NSDictionary

namespace {
constexpr std::size_t kIndexThreshold = 12;

QString indentDescription(const NSObject* object, const QString& indent) {
    QString text = describe(object);
    text.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return text;
}
}  // namespace

NSDictionary::NSDictionary(std::vector<std::pair<id, id>> entries) {
    entries_.reserve(entries.size());
    for (auto& [k, v] : entries) store(std::move(k), std::move(v));
}

std::ptrdiff_t NSDictionary::indexOf(const id& key) const {
    if (!key) return -1;
    if (index_) {
        const auto it = index_->find(key);
        return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    const NSObjectEqual eq;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (eq(entries_[i].first, key)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::ptrdiff_t NSDictionary::indexOf(const QString& key) const {
    if (index_) return indexOf(std::static_pointer_cast<NSObject>(NSStr(key)));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto* s = dynamic_cast<const NSString*>(entries_[i].first.get());
        if (s && s->qString() == key) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

id NSDictionary::objectForKey(const id& key) const {
    const auto i = indexOf(key);
    return i < 0 ? nullptr : entries_[static_cast<std::size_t>(i)].second;
}

id NSDictionary::objectForKey(const QString& key) const {
    const auto i = indexOf(key);
    return i < 0 ? nullptr : entries_[static_cast<std::size_t>(i)].second;
}

void NSDictionary::store(id key, id value) {
    const auto i = indexOf(key);
    if (i >= 0) {
        entries_[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    if (index_) {
        index_->emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() > kIndexThreshold) {
        rebuildIndex();
    }
}

void NSDictionary::erase(const id& key) {
    const auto i = indexOf(key);
    if (i < 0) return;
    entries_.erase(entries_.begin() + i);
    if (index_) rebuildIndex();
}

void NSDictionary::rebuildIndex() {
    index_.reset();
    if (entries_.size() <= kIndexThreshold) return;
    index_ = std::make_unique<std::unordered_map<id, std::size_t, NSObjectHash, NSObjectEqual>>();
    index_->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
}

Ref<NSArray> NSDictionary::allKeys() const {
    std::vector<id> keys;
    keys.reserve(entries_.size());
    for (const auto& e : entries_) keys.push_back(e.first);
    return NSArray::arrayWithObjects(std::move(keys));
}

Ref<NSArray> NSDictionary::allValues() const {
    std::vector<id> values;
    values.reserve(entries_.size());
    for (const auto& e : entries_) values.push_back(e.second);
    return NSArray::arrayWithObjects(std::move(values));
}

QString NSDictionary::description() const {
    QString text = QStringLiteral("{\n");
    for (const auto& [k, v] : entries_)
        text += QStringLiteral("    %1 = %2;\n").arg(describe(k), indentDescription(v.get(), QStringLiteral("    ")));
    text += QLatin1Char('}');
    return text;
}

bool NSDictionary::isEqual(const NSObject& other) const {
    const auto* d = dynamic_cast<const NSDictionary*>(&other);
    if (!d || d->count() != count()) return false;
    const NSObjectEqual eq;
    for (const auto& [k, v] : entries_)
        if (!eq(d->objectForKey(k), v)) return false;
    return true;
}

void NSMutableDictionary::setObject(id value, const QString& key) {
    if (value) store(NSStr(key), std::move(value));
}

void NSMutableDictionary::removeObjectForKey(const QString& key) { erase(NSStr(key)); }

void NSMutableDictionary::appendUnchecked(id key, id value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (index_) {
        index_->emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() > kIndexThreshold) {
        rebuildIndex();
    }
}

// ---- NSArray

QString NSArray::description() const {
    QString text = QStringLiteral("(\n");
    for (std::size_t i = 0; i < items_.size(); ++i) {
        text += QStringLiteral("    ") + indentDescription(items_[i].get(), QStringLiteral("    "));
        text += i + 1 < items_.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    text += QLatin1Char(')');
    return text;
}

bool NSArray::isEqual(const NSObject& other) const {
    const auto* a = dynamic_cast<const NSArray*>(&other);
    if (!a || a->items_.size() != items_.size()) return false;
    const NSObjectEqual eq;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!eq(items_[i], a->items_[i])) return false;
    return true;
}

void NSMutableArray::insertObject(id object, NSUInteger index) {
    if (object && index <= items_.size())
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- NSData

QString NSData::description() const {
    QString text = QStringLiteral("<");
    const QByteArray hex = bytes_.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i) text += QLatin1Char(' ');
        text += QString::fromLatin1(hex.mid(i, 8));
    }
    return text + QLatin1Char('>');
}

bool NSData::isEqual(const NSObject& other) const {
    const auto* d = dynamic_cast<const NSData*>(&other);
    return d && d->bytes_ == bytes_;
}

// ---- NSDate

namespace {
std::mutex clockMutex;
std::function<NSTimeInterval()>& testClock() {
    static std::function<NSTimeInterval()> clock;
    return clock;
}
}  // namespace

Ref<NSDate> NSDate::date() {
    {
        std::lock_guard lock(clockMutex);
        if (testClock()) return std::make_shared<NSDate>(testClock()());
    }
    return std::make_shared<NSDate>(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void NSDate::setClockForTesting(std::function<NSTimeInterval()> clock) {
    std::lock_guard lock(clockMutex);
    testClock() = std::move(clock);
}

QString NSDate::description() const {
    const auto dt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(t_ * 1000.0)), QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

bool NSDate::isEqual(const NSObject& other) const {
    const auto* d = dynamic_cast<const NSDate*>(&other);
    return d && d->t_ == t_;
}

// ---- NSError

QString NSError::description() const {
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain_).arg(code_).arg(text_);
}
