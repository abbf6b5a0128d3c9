#include "NSJSONSerialization.h"

#include <QSet>
#include <QStringDecoder>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

Ref<NSError> readError(const QString& debugText) {
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSStr(debugText), QStringLiteral("NSDebugDescription"));
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                    QStringLiteral("The data couldn’t be read because it isn’t in the correct format."),
                                    info);
}

Ref<NSError> writeError(const QString& debugText) {
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSStr(debugText), QStringLiteral("NSDebugDescription"));
    return NSError::errorWithDomain(
        NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
        QStringLiteral("The data couldn’t be written because it isn’t in the correct format."), info);
}

// ---- Encoding detection (RFC 4627 section 3, as the platform's parser does it)

enum class Encoding { UTF8, UTF16LE, UTF16BE, UTF32LE, UTF32BE };

// The encoding of the text and how many bytes of byte-order mark to skip.
Encoding detectEncoding(const QByteArray& data, qsizetype* bomLength) {
    const auto b = [&](qsizetype i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0x100u; };
    *bomLength = 0;
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        *bomLength = 3;
        return Encoding::UTF8;
    }
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF) {
        *bomLength = 4;
        return Encoding::UTF32BE;
    }
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0x00 && b(3) == 0x00) {
        *bomLength = 4;
        return Encoding::UTF32LE;
    }
    if (b(0) == 0xFE && b(1) == 0xFF) {
        *bomLength = 2;
        return Encoding::UTF16BE;
    }
    if (b(0) == 0xFF && b(1) == 0xFE) {
        *bomLength = 2;
        return Encoding::UTF16LE;
    }
    if (data.size() >= 4) {
        if (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0) return Encoding::UTF32BE;
        if (b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0) return Encoding::UTF32LE;
    }
    if (data.size() >= 2) {
        if (b(0) == 0 && b(1) != 0) return Encoding::UTF16BE;
        if (b(0) != 0 && b(1) == 0) return Encoding::UTF16LE;
    }
    return Encoding::UTF8;
}

// UTF-16 / UTF-32 text as UTF-8; false when the bytes are not valid in that encoding.
bool transcodeToUtf8(const QByteArray& data, qsizetype skip, Encoding encoding, QByteArray* out) {
    QStringConverter::Encoding e = QStringConverter::Utf16LE;
    switch (encoding) {
        case Encoding::UTF16LE:
            e = QStringConverter::Utf16LE;
            break;
        case Encoding::UTF16BE:
            e = QStringConverter::Utf16BE;
            break;
        case Encoding::UTF32LE:
            e = QStringConverter::Utf32LE;
            break;
        case Encoding::UTF32BE:
            e = QStringConverter::Utf32BE;
            break;
        case Encoding::UTF8:
            return false;
    }
    QStringDecoder decoder(e, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(data).sliced(skip));
    if (decoder.hasError()) return false;
    *out = text.toUtf8();
    return true;
}

// ---- Building our objects from the parser's events

// Keys repeat from object to object (an article list has the same few keys in every item), so
// equal short keys share one string object; a small direct-mapped table keeps memory bounded.
class KeyCache {
public:
    // nil when the bytes are not UTF-8.
    template <class Decode>
    Ref<NSString> get(const char* bytes, std::size_t length, Decode&& decode) {
        QString text;
        if (length > kMaxKeyLength) return decode(bytes, length, &text) ? NSStr(std::move(text)) : nullptr;
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
        Slot& slot = slots_[h % kSlots];
        if (slot.string && slot.length == length && std::memcmp(slot.bytes, bytes, length) == 0) return slot.string;
        if (!decode(bytes, length, &text)) return nullptr;
        slot.string = NSStr(std::move(text));
        slot.length = length;
        std::memcpy(slot.bytes, bytes, length);
        return slot.string;
    }

private:
    static constexpr std::size_t kMaxKeyLength = 24;
    static constexpr std::size_t kSlots = 251;
    struct Slot {
        Ref<NSString> string;
        std::size_t length = 0;
        char bytes[kMaxKeyLength];
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

class TreeBuilder {
public:
    explicit TreeBuilder(NSJSONReadingOptions options)
        : mutableContainers_(options & NSJSONReadingMutableContainers),
          mutableLeaves_(options & NSJSONReadingMutableLeaves) {
        values_.reserve(256);
        starts_.reserve(64);
    }

    bool tooDeep() const { return tooDeep_; }
    bool badText() const { return badText_; }
    id takeRoot() { return values_.empty() ? nullptr : std::move(values_.back()); }

    bool Null() { return push(NSNull::null()); }
    bool Bool(bool b) { return push(NSNumber::numberWithBool(b)); }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(u); }
    bool Int64(std::int64_t i) {
        if (i >= kSmallMin && i <= kSmallMax) return push(smallInteger(i));
        return push(NSNumber::numberWithLongLong(i));
    }
    bool Uint64(std::uint64_t u) {
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Int64(static_cast<std::int64_t>(u));
        return push(NSNumber::numberWithUnsignedLongLong(u));
    }
    bool Double(double d) { return push(NSNumber::numberWithDouble(d)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }

    bool String(const char* s, rapidjson::SizeType length, bool) {
        QString text;
        if (!decode(s, length, &text)) return false;
        if (mutableLeaves_) return push(NSMutableString::stringWithString(std::move(text)));
        return push(NSStr(std::move(text)));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        Ref<NSString> key =
            keys_.get(s, length, [this](const char* b, std::size_t n, QString* out) { return decode(b, n, out); });
        return key && push(std::move(key));
    }

    bool StartObject() { return open(); }
    bool StartArray() { return open(); }

    bool EndObject(rapidjson::SizeType memberCount) {
        const std::size_t start = starts_.back();
        starts_.pop_back();
        std::vector<std::pair<id, id>> entries;
        entries.reserve(memberCount);
        for (std::size_t i = start; i + 1 < values_.size(); i += 2)
            entries.emplace_back(std::move(values_[i]), std::move(values_[i + 1]));
        values_.resize(start);
        keepLastOfRepeatedKeys(entries);
        if (mutableContainers_)
            values_.push_back(std::make_shared<NSMutableDictionary>(std::move(entries), NSDictionary::DistinctKeys{}));
        else
            values_.push_back(std::make_shared<NSDictionary>(std::move(entries), NSDictionary::DistinctKeys{}));
        return true;
    }

    bool EndArray(rapidjson::SizeType elementCount) {
        const std::size_t start = starts_.back();
        starts_.pop_back();
        std::vector<id> items;
        items.reserve(elementCount);
        std::move(values_.begin() + static_cast<std::ptrdiff_t>(start), values_.end(), std::back_inserter(items));
        values_.resize(start);
        if (mutableContainers_)
            values_.push_back(std::make_shared<NSMutableArray>(std::move(items)));
        else
            values_.push_back(std::make_shared<NSArray>(std::move(items)));
        return true;
    }

private:
    static constexpr std::int64_t kSmallMin = -16;
    static constexpr std::int64_t kSmallMax = 255;

    // Numbers are immutable, so the small integers that fill real documents share objects.
    static const id& smallInteger(std::int64_t i) {
        static const std::vector<id> cache = [] {
            std::vector<id> v;
            for (std::int64_t n = kSmallMin; n <= kSmallMax; ++n) v.push_back(NSNumber::numberWithLongLong(n));
            return v;
        }();
        return cache[static_cast<std::size_t>(i - kSmallMin)];
    }

    bool push(id value) {
        values_.push_back(std::move(value));
        return true;
    }

    bool open() {
        if (starts_.size() >= static_cast<std::size_t>(NSJSONSerialization::kMaximumNestingDepth)) {
            tooDeep_ = true;
            return false;
        }
        starts_.push_back(values_.size());
        return true;
    }

    // Strings are the only place where bytes above 0x7F may stand in JSON text, so checking them
    // here checks the whole text. The string is made at its exact UTF-16 length: decoding into a
    // buffer sized by the byte count would leave Chinese text holding three times the room it needs.
    bool decode(const char* s, std::size_t length, QString* out) {
        const qsizetype units = utf16Length(reinterpret_cast<const unsigned char*>(s), length);
        if (units < 0) {
            badText_ = true;
            return false;
        }
        if (units == static_cast<qsizetype>(length)) {
            *out = QString::fromLatin1(s, units);  // all ASCII
            return true;
        }
        *out = QString(units, Qt::Uninitialized);
        const QChar* end = decoder_.appendToBuffer(out->data(), QByteArrayView(s, static_cast<qsizetype>(length)));
        if (decoder_.hasError() || end != out->constData() + units) {
            badText_ = true;
            return false;
        }
        return true;
    }

    // The UTF-16 length of strict UTF-8 text (no overlong forms, no encoded surrogates, nothing
    // above U+10FFFF); -1 when the bytes are not such text.
    static qsizetype utf16Length(const unsigned char* s, std::size_t n) {
        qsizetype units = 0;
        std::size_t i = 0;
        const auto continuation = [&](std::size_t at) { return at < n && (s[at] & 0xC0) == 0x80; };
        while (i < n) {
            std::uint64_t word;
            if (i + 8 <= n && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080ull) == 0)) {
                i += 8;
                units += 8;
                continue;
            }
            const unsigned char c = s[i];
            if (c < 0x80) {
                ++i;
                ++units;
            } else if (c < 0xC2) {
                return -1;  // a stray continuation byte, or an overlong two-byte form
            } else if (c < 0xE0) {
                if (!continuation(i + 1)) return -1;
                i += 2;
                ++units;
            } else if (c < 0xF0) {
                if (!continuation(i + 1) || !continuation(i + 2)) return -1;
                if ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] >= 0xA0)) return -1;
                i += 3;
                ++units;
            } else if (c < 0xF5) {
                if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return -1;
                if ((c == 0xF0 && s[i + 1] < 0x90) || (c == 0xF4 && s[i + 1] >= 0x90)) return -1;
                i += 4;
                units += 2;
            } else {
                return -1;
            }
        }
        return units;
    }

    static const QString& keyText(const id& key) { return static_cast<const NSString*>(key.get())->qString(); }

    static void keepLastOfRepeatedKeys(std::vector<std::pair<id, id>>& entries) {
        const std::size_t n = entries.size();
        bool repeated = false;
        if (n <= 16) {
            for (std::size_t i = 1; i < n && !repeated; ++i)
                for (std::size_t j = 0; j < i; ++j)
                    if (entries[i].first == entries[j].first ||
                        keyText(entries[i].first) == keyText(entries[j].first)) {
                        repeated = true;
                        break;
                    }
        } else {
            QSet<QStringView> seen;
            seen.reserve(static_cast<qsizetype>(n));
            for (const auto& e : entries) {
                const QStringView key(keyText(e.first));
                if (seen.contains(key)) {
                    repeated = true;
                    break;
                }
                seen.insert(key);
            }
        }
        if (!repeated) return;
        // The first position of a key keeps the last value given for it.
        std::vector<std::pair<id, id>> unique;
        for (auto& e : entries) {
            auto it = std::find_if(unique.begin(), unique.end(),
                                   [&](const auto& u) { return keyText(u.first) == keyText(e.first); });
            if (it == unique.end())
                unique.push_back(std::move(e));
            else
                it->second = std::move(e.second);
        }
        entries = std::move(unique);
    }

    bool mutableContainers_;
    bool mutableLeaves_;
    bool tooDeep_ = false;
    bool badText_ = false;
    QStringDecoder decoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    std::vector<id> values_;
    std::vector<std::size_t> starts_;
    KeyCache keys_;
};

// RapidJSON's event reader feeds the tree builder: in bench/json_bench it builds the same tree
// about twice as fast as nlohmann's event parser, and its iterative mode keeps nesting off the
// stack. Encoding is checked by the builder (see decode), so the reader does not check it again.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

id parseUtf8(const QByteArray& text, qsizetype offset, NSJSONReadingOptions options, Ref<NSError>* error) {
    // QByteArray keeps a terminating zero after its bytes, as the string stream needs; a zero inside
    // the text is caught below, since the parser stops there.
    rapidjson::StringStream stream(text.constData() + offset);
    TreeBuilder builder(options);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, builder);
    const auto fail = [&](const QString& why) -> id {
        if (error) *error = readError(why);
        return nullptr;
    };
    if (result.IsError()) {
        if (builder.tooDeep())
            return fail(QStringLiteral("Too many nested arrays or dictionaries around byte %1.").arg(result.Offset()));
        if (builder.badText())
            return fail(QStringLiteral("Unable to convert data to a string around byte %1: not UTF-8, or an "
                                       "unpaired surrogate escape.")
                            .arg(result.Offset()));
        return fail(QStringLiteral("%1 Around byte %2.")
                        .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code())))
                        .arg(result.Offset()));
    }
    if (static_cast<qsizetype>(stream.Tell()) != text.size() - offset)
        return fail(QStringLiteral("Garbage at end around byte %1.").arg(stream.Tell()));
    id root = builder.takeRoot();
    if (!(options & NSJSONReadingFragmentsAllowed) && !isKindOf<NSArray>(root) && !isKindOf<NSDictionary>(root))
        return fail(
            QStringLiteral("JSON text did not start with array or object and option to allow fragments not set."));
    return root;
}

// ---- Writing

class Writer {
public:
    explicit Writer(NSJSONWritingOptions options)
        : pretty_(options & NSJSONWritingPrettyPrinted),
          sorted_(options & NSJSONWritingSortedKeys),
          escapeSlashes_(!(options & NSJSONWritingWithoutEscapingSlashes)) {}

    QString problem;
    QByteArray out;

    // Writes object; false (and problem set) when some value has no JSON form. The walk keeps its
    // own stack, so nesting depth is bounded only by memory.
    bool write(const id& root) {
        if (!value(root)) return false;
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next == f.count) {
                onPath_.erase(f.container);
                const bool isObject = f.isObject;
                const std::size_t count = f.count;
                stack_.pop_back();
                if (pretty_ && count > 0) newline(stack_.size());
                out += isObject ? '}' : ']';
                continue;
            }
            const std::size_t i = f.next++;
            if (i > 0) out += ',';
            if (pretty_) newline(stack_.size());
            if (f.isObject) {
                const auto& [key, val] = f.sorted ? f.sortedEntries[i] : (*f.entries)[i];
                const auto* k = dynamic_cast<const NSString*>(key.get());
                if (!k) {
                    problem = QStringLiteral("Invalid (non-string) key in JSON dictionary");
                    return false;
                }
                if (!string(k->qString())) return false;
                out += pretty_ ? " : " : ":";
                const id v = val;  // the frame may move when value() pushes
                if (!value(v)) return false;
            } else {
                const id v = (*f.items)[i];
                if (!value(v)) return false;
            }
        }
        return true;
    }

private:
    // The container is kept alive by its parent (or the caller, for the root) while it is written.
    struct Frame {
        const NSObject* container = nullptr;
        bool isObject = false;
        std::size_t count = 0;
        std::size_t next = 0;
        const std::vector<std::pair<id, id>>* entries = nullptr;
        std::vector<std::pair<id, id>> sortedEntries;  // used instead of entries when sorted
        bool sorted = false;
        const std::vector<id>* items = nullptr;
    };

    void newline(std::size_t depth) {
        out += '\n';
        out.append(static_cast<qsizetype>(depth * 2), ' ');
    }

    bool value(const id& v) {
        if (!v) {
            problem = QStringLiteral("Invalid nil value in JSON write");
            return false;
        }
        if (const auto* s = dynamic_cast<const NSString*>(v.get())) return string(s->qString());
        if (const auto* n = dynamic_cast<const NSNumber*>(v.get())) return number(*n);
        if (dynamic_cast<const NSNull*>(v.get())) {
            out += "null";
            return true;
        }
        if (const auto* d = dynamic_cast<const NSDictionary*>(v.get())) {
            if (!enter(d)) return false;
            Frame f;
            f.container = d;
            f.isObject = true;
            f.count = d->count();
            f.entries = &d->entries();
            if (sorted_) {
                f.sortedEntries = d->entries();
                f.sorted = true;
                for (const auto& e : f.sortedEntries)
                    if (!isKindOf<NSString>(e.first)) {
                        problem = QStringLiteral("Invalid (non-string) key in JSON dictionary");
                        return false;
                    }
                std::stable_sort(f.sortedEntries.begin(), f.sortedEntries.end(), [](const auto& a, const auto& b) {
                    return static_cast<const NSString*>(a.first.get())->qString() <
                           static_cast<const NSString*>(b.first.get())->qString();
                });
            }
            out += '{';
            stack_.push_back(std::move(f));
            return true;
        }
        if (const auto* a = dynamic_cast<const NSArray*>(v.get())) {
            if (!enter(a)) return false;
            Frame f;
            f.container = a;
            f.count = static_cast<std::size_t>(a->count());
            f.items = &a->items();
            out += '[';
            stack_.push_back(std::move(f));
            return true;
        }
        problem = QStringLiteral("Invalid type in JSON write (%1)").arg(v->className());
        return false;
    }

    bool enter(const NSObject* container) {
        if (!onPath_.insert(container).second) {
            problem = QStringLiteral("Invalid JSON write: a container holds itself");
            return false;
        }
        return true;
    }

    bool number(const NSNumber& n) {
        char buffer[64];
        std::to_chars_result r{};
        switch (n.kind()) {
            case NSNumber::Kind::Bool:
                out += n.boolValue() ? "true" : "false";
                return true;
            case NSNumber::Kind::Int:
                r = std::to_chars(buffer, buffer + sizeof buffer, n.longLongValue());
                break;
            case NSNumber::Kind::UInt:
                r = std::to_chars(buffer, buffer + sizeof buffer, n.unsignedLongLongValue());
                break;
            case NSNumber::Kind::Double: {
                const double d = n.doubleValue();
                if (!std::isfinite(d)) {
                    problem = QStringLiteral("Invalid number value (infinite or not a number) in JSON write");
                    return false;
                }
                r = std::to_chars(buffer, buffer + sizeof buffer, d);
                break;
            }
        }
        out.append(buffer, static_cast<qsizetype>(r.ptr - buffer));
        return true;
    }

    bool string(const QString& s) {
        out += '"';
        const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
        const qsizetype n = s.size();
        qsizetype runStart = 0;
        const auto flush = [&](qsizetype end) {
            if (end > runStart) out += QStringView(p + runStart, end - runStart).toUtf8();
        };
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                    ++i;
                    continue;
                }
                problem = QStringLiteral("Invalid string (unpaired surrogate) in JSON write");
                return false;
            }
            if (QChar::isLowSurrogate(c)) {
                problem = QStringLiteral("Invalid string (unpaired surrogate) in JSON write");
                return false;
            }
            const char* escape = nullptr;
            char hex[8];
            switch (c) {
                case u'"':
                    escape = "\\\"";
                    break;
                case u'\\':
                    escape = "\\\\";
                    break;
                case u'/':
                    if (escapeSlashes_) escape = "\\/";
                    break;
                case u'\b':
                    escape = "\\b";
                    break;
                case u'\f':
                    escape = "\\f";
                    break;
                case u'\n':
                    escape = "\\n";
                    break;
                case u'\r':
                    escape = "\\r";
                    break;
                case u'\t':
                    escape = "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        static const char digits[] = "0123456789abcdef";
                        hex[0] = '\\', hex[1] = 'u', hex[2] = '0', hex[3] = '0', hex[4] = digits[c >> 4],
                        hex[5] = digits[c & 15], hex[6] = 0;
                        escape = hex;
                    }
            }
            if (escape) {
                flush(i);
                out += escape;
                runStart = i + 1;
            }
        }
        flush(n);
        out += '"';
        return true;
    }

    bool pretty_;
    bool sorted_;
    bool escapeSlashes_;
    std::vector<Frame> stack_;
    std::unordered_set<const NSObject*> onPath_;
};

}  // namespace

id NSJSONSerialization::JSONObjectWithData(const Ref<NSData>& data, NSJSONReadingOptions options, Ref<NSError>* error) {
    if (!data) {
        if (error) *error = readError(QStringLiteral("No data."));
        return nullptr;
    }
    return JSONObjectWithData(data->bytes(), options, error);
}

id NSJSONSerialization::JSONObjectWithData(const QByteArray& data, NSJSONReadingOptions options, Ref<NSError>* error) {
    if (error) *error = nullptr;
    qsizetype bom = 0;
    const Encoding encoding = detectEncoding(data, &bom);
    if (encoding == Encoding::UTF8) return parseUtf8(data, bom, options, error);
    QByteArray utf8;
    if (!transcodeToUtf8(data, bom, encoding, &utf8)) {
        if (error) *error = readError(QStringLiteral("Unable to convert data to a string in the detected encoding."));
        return nullptr;
    }
    return parseUtf8(utf8, 0, options, error);
}

Ref<NSData> NSJSONSerialization::dataWithJSONObject(const id& object, NSJSONWritingOptions options,
                                                    Ref<NSError>* error) {
    if (error) *error = nullptr;
    if (!(options & NSJSONWritingFragmentsAllowed) && !isKindOf<NSArray>(object) && !isKindOf<NSDictionary>(object)) {
        if (error) *error = writeError(QStringLiteral("Invalid top-level type in JSON write"));
        return nullptr;
    }
    Writer writer(options);
    if (!writer.write(object)) {
        if (error) *error = writeError(writer.problem);
        return nullptr;
    }
    return NSData::dataWithBytes(std::move(writer.out));
}

bool NSJSONSerialization::isValidJSONObject(const id& object) {
    if (!isKindOf<NSArray>(object) && !isKindOf<NSDictionary>(object)) return false;
    Writer writer(0);
    return writer.write(object);
}
