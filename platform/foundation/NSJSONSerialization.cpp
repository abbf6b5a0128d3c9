#include "NSJSONSerialization.h"

#include "JSONReader.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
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

// The text from offset on is UTF-8 (checked by the reader, string by string).
id parseUtf8(const QByteArray& text, qsizetype offset, NSJSONReadingOptions options, Ref<NSError>* error) {
    JSONReader reader(options);
    QString problem;
    id root = reader.read(text.constData() + offset, text.constData() + text.size(), &problem);
    const auto fail = [&](const QString& why) -> id {
        if (error) *error = readError(why);
        return nullptr;
    };
    if (!root) return fail(problem);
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
