#include "JSONReader.h"

#include <QSet>

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kInternSlots = 509;
constexpr std::int64_t kSmallMin = -16;
constexpr std::int64_t kSmallMax = 255;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers are immutable, so the small integers that fill real documents share objects.
const id& smallInteger(std::int64_t i) {
    static const std::vector<id> cache = [] {
        std::vector<id> v;
        for (std::int64_t n = kSmallMin; n <= kSmallMax; ++n) v.push_back(NSNumber::numberWithLongLong(n));
        return v;
    }();
    return cache[static_cast<std::size_t>(i - kSmallMin)];
}

id integer(std::int64_t i) {
    if (i >= kSmallMin && i <= kSmallMax) return smallInteger(i);
    return NSNumber::numberWithLongLong(i);
}

// strtod in the C locale: the process locale may use a decimal comma. Used only where
// std::from_chars reports a range error, to tell underflow (a correctly rounded zero or
// subnormal) from overflow (infinity).
double strtodC(const char* begin, const char* end) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c);
}

// True when one of the 8 bytes of w ends a plain run of string text: a quotation mark, a
// backslash or a control character. Bytes above 0x7F are told by highBits.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
bool endsRun(std::uint64_t w) {
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below20 = (w - kOnes * 0x20) & ~w & kHighs;
    return (hasZero(w ^ (kOnes * '"')) | hasZero(w ^ (kOnes * '\\')) | below20) != 0;
}

// The UTF-16 length of strict UTF-8 text (no overlong forms, no encoded surrogates, nothing
// above U+10FFFF); -1 when the bytes are not such text.
qsizetype utf16Length(const unsigned char* s, std::size_t n) {
    qsizetype units = 0;
    std::size_t i = 0;
    const auto continuation = [&](std::size_t k) { return k < n && (s[k] & 0xC0) == 0x80; };
    while (i < n) {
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

// Text already checked by utf16Length into UTF-16 code units.
void decodeUtf8(const unsigned char* s, std::size_t n, char16_t* out) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            *out++ = c;
            ++i;
        } else if (c < 0xE0) {
            *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            *out++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t u =
                ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            *out++ = static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
            i += 4;
        }
    }
}

void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The four hex digits at p as a number; -1 when they are not four hex digits.
int hex4(const char* p, const char* end) {
    if (end - p < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

const QString& keyText(const id& key) { return static_cast<const NSString*>(key.get())->qString(); }

// Most keys of an object differ in length or first letter; only the rest need a full comparison.
bool sameKey(const id& a, const id& b) {
    if (a == b) return true;
    const QString& x = keyText(a);
    const QString& y = keyText(b);
    if (x.size() != y.size()) return false;
    return x.isEmpty() || (x.front() == y.front() && x == y);
}

void keepLastOfRepeatedKeys(std::vector<std::pair<id, id>>& entries) {
    const std::size_t n = entries.size();
    bool repeated = false;
    if (n <= 16) {
        for (std::size_t i = 1; i < n && !repeated; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (sameKey(entries[i].first, entries[j].first)) {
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

}  // namespace

JSONReader::JSONReader(NSJSONReadingOptions options)
    : mutableContainers_(options & NSJSONReadingMutableContainers),
      mutableLeaves_(options & NSJSONReadingMutableLeaves) {}

id JSONReader::read(const char* begin, const char* end, QString* problem) {
    begin_ = p_ = begin;
    end_ = end;
    values_.clear();
    frames_.clear();
    if (!parse()) {
        if (problem) *problem = problem_;
        values_.clear();
        return nullptr;
    }
    id root = std::move(values_.back());
    values_.clear();
    return root;
}

bool JSONReader::fail(const QString& why) {
    problem_ = QStringLiteral("%1 around byte %2.").arg(why).arg(offset());
    return false;
}

bool JSONReader::parse() {
    bool expectValue = true;
    for (;;) {
        if (expectValue) {
            skipSpace();
            switch (peek()) {
                case '{':
                    ++p_;
                    if (!openContainer(true)) return false;
                    skipSpace();
                    if (peek() == '}') {
                        ++p_;
                        closeObject();
                        expectValue = false;
                    } else if (!key()) {
                        return false;
                    }
                    continue;
                case '[':
                    ++p_;
                    if (!openContainer(false)) return false;
                    skipSpace();
                    if (peek() == ']') {
                        ++p_;
                        closeArray();
                        expectValue = false;
                    }
                    continue;
                case '"':
                    if (!string(false)) return false;
                    break;
                case 't':
                    if (!literal("true", 4, NSNumber::numberWithBool(true))) return false;
                    break;
                case 'f':
                    if (!literal("false", 5, NSNumber::numberWithBool(false))) return false;
                    break;
                case 'n':
                    if (!literal("null", 4, NSNull::null())) return false;
                    break;
                default:
                    if (peek() != '-' && !isDigit(peek())) return fail(QStringLiteral("Invalid value"));
                    if (!number()) return false;
            }
            expectValue = false;
            continue;
        }
        skipSpace();
        if (frames_.empty()) return p_ == end_ ? true : fail(QStringLiteral("Garbage at end"));
        const bool object = frames_.back().object;
        const char c = peek();
        if (c == ',') {
            ++p_;
            if (object) {
                skipSpace();
                if (!key()) return false;
            }
            expectValue = true;
        } else if (object && c == '}') {
            ++p_;
            closeObject();
        } else if (!object && c == ']') {
            ++p_;
            closeArray();
        } else {
            return fail(object ? QStringLiteral("Expected ',' or '}'") : QStringLiteral("Expected ',' or ']'"));
        }
    }
}

bool JSONReader::openContainer(bool object) {
    if (frames_.size() >= static_cast<std::size_t>(NSJSONSerialization::kMaximumNestingDepth))
        return fail(QStringLiteral("Too many nested arrays or dictionaries"));
    frames_.push_back(Frame{values_.size(), object});
    return true;
}

void JSONReader::closeObject() {
    const std::size_t start = frames_.back().start;
    frames_.pop_back();
    std::vector<std::pair<id, id>> entries;
    entries.reserve((values_.size() - start) / 2);
    for (std::size_t i = start; i + 1 < values_.size(); i += 2)
        entries.emplace_back(std::move(values_[i]), std::move(values_[i + 1]));
    values_.resize(start);
    keepLastOfRepeatedKeys(entries);
    if (mutableContainers_)
        values_.push_back(std::make_shared<NSMutableDictionary>(std::move(entries), NSDictionary::DistinctKeys{}));
    else
        values_.push_back(std::make_shared<NSDictionary>(std::move(entries), NSDictionary::DistinctKeys{}));
}

void JSONReader::closeArray() {
    const std::size_t start = frames_.back().start;
    frames_.pop_back();
    const auto first = values_.begin() + static_cast<std::ptrdiff_t>(start);
    std::vector<id> items(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
    values_.resize(start);
    if (mutableContainers_)
        values_.push_back(std::make_shared<NSMutableArray>(std::move(items)));
    else
        values_.push_back(std::make_shared<NSArray>(std::move(items)));
}

bool JSONReader::key() {
    if (peek() != '"') return fail(QStringLiteral("Expected a string key"));
    if (!string(true)) return false;
    skipSpace();
    if (peek() != ':') return fail(QStringLiteral("Expected ':' after a key"));
    ++p_;
    return true;
}

bool JSONReader::literal(const char* word, std::size_t length, id value) {
    if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
        return fail(QStringLiteral("Invalid value"));
    p_ += length;
    values_.push_back(std::move(value));
    return true;
}

bool JSONReader::string(bool isKey) {
    ++p_;  // the opening quotation mark
    const char* const start = p_;
    std::uint64_t high = 0;  // the high bits of every byte read, to tell ASCII text
    while (end_ - p_ >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p_, 8);
        if (endsRun(w)) break;
        high |= w & kHighs;
        p_ += 8;
    }
    while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        high |= c & 0x80u;
        ++p_;
    }
    const char* bytes = start;
    std::size_t length = static_cast<std::size_t>(p_ - start);
    if (peek() == '\\') {
        // Escapes: the text is rebuilt as UTF-8 in a buffer, then read like plain text.
        unescaped_.assign(start, p_);
        while (p_ < end_ && *p_ != '"') {
            if (*p_ != '\\') {
                const char* run = p_;
                while (p_ < end_) {
                    const auto c = static_cast<unsigned char>(*p_);
                    if (c == '"' || c == '\\' || c < 0x20) break;
                    high |= c & 0x80u;
                    ++p_;
                }
                unescaped_.append(run, p_);
                if (p_ < end_ && static_cast<unsigned char>(*p_) < 0x20)
                    return fail(QStringLiteral("Unescaped control character in a string"));
                continue;
            }
            ++p_;
            switch (peek()) {
                case '"':
                    unescaped_ += '"';
                    break;
                case '\\':
                    unescaped_ += '\\';
                    break;
                case '/':
                    unescaped_ += '/';
                    break;
                case 'b':
                    unescaped_ += '\b';
                    break;
                case 'f':
                    unescaped_ += '\f';
                    break;
                case 'n':
                    unescaped_ += '\n';
                    break;
                case 'r':
                    unescaped_ += '\r';
                    break;
                case 't':
                    unescaped_ += '\t';
                    break;
                case 'u': {
                    int u = hex4(p_ + 1, end_);
                    if (u < 0) return fail(QStringLiteral("Invalid \\u escape"));
                    p_ += 4;
                    if (u >= 0xDC00 && u <= 0xDFFF) return fail(QStringLiteral("Unpaired surrogate escape"));
                    char32_t code = static_cast<char32_t>(u);
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        const int low = end_ - p_ >= 3 && p_[1] == '\\' && p_[2] == 'u' ? hex4(p_ + 3, end_) : -1;
                        if (low < 0xDC00 || low > 0xDFFF) return fail(QStringLiteral("Unpaired surrogate escape"));
                        p_ += 6;
                        code = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                               (static_cast<char32_t>(low) - 0xDC00);
                    }
                    high |= code >= 0x80 ? 0x80u : 0u;
                    appendUtf8(unescaped_, code);
                    break;
                }
                default:
                    return fail(QStringLiteral("Invalid escape sequence"));
            }
            ++p_;
        }
        bytes = unescaped_.data();
        length = unescaped_.size();
    }
    if (peek() != '"') {
        if (p_ < end_) return fail(QStringLiteral("Unescaped control character in a string"));
        return fail(QStringLiteral("Unterminated string"));
    }
    ++p_;
    Ref<NSString> text = makeString(bytes, length, high == 0, isKey || !mutableLeaves_);
    if (!text) {
        return fail(QStringLiteral("Unable to convert data to a string: not UTF-8, or an unpaired surrogate escape"));
    }
    values_.push_back(std::move(text));
    return true;
}

Ref<NSString> JSONReader::makeString(const char* bytes, std::size_t length, bool ascii, bool intern) {
    InternSlot* slot = nullptr;
    if (intern && length <= sizeof(InternSlot::bytes)) {
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
        if (interned_.empty()) interned_.resize(kInternSlots);
        slot = &interned_[h % kInternSlots];
        if (slot->string && slot->length == length && std::memcmp(slot->bytes, bytes, length) == 0) return slot->string;
    }
    QString text;
    if (ascii) {
        text = QString::fromLatin1(bytes, static_cast<qsizetype>(length));
    } else {
        // Strings are the only place where bytes above 0x7F may stand in JSON text, so checking
        // them here checks the whole text. The string is made at its exact UTF-16 length.
        const auto* u = reinterpret_cast<const unsigned char*>(bytes);
        const qsizetype units = utf16Length(u, length);
        if (units < 0) return nullptr;
        text = QString(units, Qt::Uninitialized);
        decodeUtf8(u, length, reinterpret_cast<char16_t*>(text.data()));
    }
    if (!intern) return NSMutableString::stringWithString(std::move(text));
    Ref<NSString> string = NSStr(std::move(text));
    if (slot) {
        slot->string = string;
        slot->length = static_cast<std::uint32_t>(length);
        std::memcpy(slot->bytes, bytes, length);
    }
    return string;
}

bool JSONReader::number() {
    const char* const start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    const char* const digits = p_;
    if (peek() == '0') {
        ++p_;
    } else if (isDigit(peek())) {
        while (isDigit(peek())) ++p_;
    } else {
        return fail(QStringLiteral("Invalid number"));
    }
    if (isDigit(peek())) return fail(QStringLiteral("Number with a leading zero"));
    const std::size_t integerDigits = static_cast<std::size_t>(p_ - digits);
    bool integral = true;
    if (peek() == '.') {
        ++p_;
        if (!isDigit(peek())) return fail(QStringLiteral("Number without digits after the decimal point"));
        while (isDigit(peek())) ++p_;
        integral = false;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++p_;
        if (peek() == '+' || peek() == '-') ++p_;
        if (!isDigit(peek())) return fail(QStringLiteral("Number without digits in its exponent"));
        while (isDigit(peek())) ++p_;
        integral = false;
    }
    if (integral) {
        if (integerDigits <= 18) {  // below 10^18, so it fits a signed 64-bit integer
            std::int64_t value = 0;
            for (const char* d = digits; d < p_; ++d) value = value * 10 + (*d - '0');
            values_.push_back(integer(negative ? -value : value));
            return true;
        }
        std::int64_t value = 0;
        if (std::from_chars(start, p_, value).ec == std::errc()) {
            values_.push_back(integer(value));
            return true;
        }
        std::uint64_t unsignedValue = 0;
        if (!negative && std::from_chars(digits, p_, unsignedValue).ec == std::errc()) {
            values_.push_back(NSNumber::numberWithUnsignedLongLong(unsignedValue));
            return true;
        }
        // Past 64 bits: the nearest double, as for any other number.
    }
    double value = 0;
    const std::from_chars_result r = std::from_chars(start, p_, value);
    if (r.ec == std::errc::result_out_of_range)
        value = strtodC(start, p_);
    else if (r.ec != std::errc() || r.ptr != p_)
        return fail(QStringLiteral("Invalid number"));
    // The platform's JSON values hold only finite numbers (its writer refuses others), so a
    // number beyond the range of double is refused rather than read as infinity.
    if (!std::isfinite(value)) {
        p_ = start;
        return fail(QStringLiteral("Number beyond the range of double"));
    }
    values_.push_back(NSNumber::numberWithDouble(value));
    return true;
}
