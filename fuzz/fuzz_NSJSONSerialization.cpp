// Reads any bytes as JSON, cleans the value with noNullObject and checks:
// - the reader's two top-level rules agree (bare values only with NSJSONReadingFragmentsAllowed);
// - the cleaned tree mirrors the parsed one: a new mutable container for each container, with the
//   same keys (the same key objects, in the same order) or the same number of elements, the
//   parser's own string and number objects as leaves, the empty string for every null, and no
//   container shared with the parsed tree;
// - when the text is one JSON number or an array of JSON numbers, each number is the value of
//   its text: an integer that fits 64 bits exactly, anything else the correctly rounded double
//   that glibc's strtod gives.

#include "FuzzCheck.h"
#include "MyCustomObject.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

bool nameSaysNull(const NSObject& object) {
    const QString name = object.className();
    return name.contains(QLatin1String("Null")) || name.contains(QLatin1String("null")) ||
           name.contains(QLatin1String("NULL"));
}

struct Walk {
    std::unordered_set<const NSObject*> parsedContainers;
    std::unordered_set<const NSObject*> cleanedContainers;

    void mirror(const id& parsed, const id& cleaned) {
        FUZZ_REQUIRE(parsed != nullptr, "the parser gave nil inside a container");
        FUZZ_REQUIRE(cleaned != nullptr, "the cleaned tree holds nil");
        if (isKindOf<NSNull>(parsed)) {
            const auto text = as<NSString>(cleaned);
            FUZZ_REQUIRE(text && text->length() == 0 && !nameSaysNull(*cleaned),
                         "a null did not become the empty string");
            return;
        }
        if (const auto dictionary = as<NSDictionary>(parsed)) {
            const auto copy = as<NSMutableDictionary>(cleaned);
            FUZZ_REQUIRE(copy != nullptr, "an object did not become a mutable dictionary");
            enter(parsed, cleaned);
            FUZZ_REQUIRE(copy->count() == dictionary->count(), "a cleaned dictionary has another number of keys");
            for (std::size_t i = 0; i < dictionary->entries().size(); ++i) {
                const auto& [key, value] = dictionary->entries()[i];
                FUZZ_REQUIRE(copy->entries()[i].first == key, "a cleaned dictionary changed a key or the keys' order");
                mirror(value, copy->entries()[i].second);
            }
            return;
        }
        if (const auto array = as<NSArray>(parsed)) {
            const auto copy = as<NSMutableArray>(cleaned);
            FUZZ_REQUIRE(copy != nullptr, "an array did not become a mutable array");
            enter(parsed, cleaned);
            FUZZ_REQUIRE(copy->count() == array->count(), "a cleaned array has another number of elements");
            for (std::size_t i = 0; i < array->items().size(); ++i) mirror(array->items()[i], copy->items()[i]);
            return;
        }
        FUZZ_REQUIRE(isKindOf<NSString>(parsed) || isKindOf<NSNumber>(parsed),
                     "the parser gave a value of another kind");
        FUZZ_REQUIRE(cleaned == parsed, "a string or number leaf is not the parser's own object");
    }

    void enter(const id& parsed, const id& cleaned) {
        parsedContainers.insert(parsed.get());
        FUZZ_REQUIRE(cleanedContainers.insert(cleaned.get()).second, "the cleaned tree holds one container twice");
    }

    void requireNothingShared() const {
        for (const NSObject* container : cleanedContainers)
            FUZZ_REQUIRE(!parsedContainers.contains(container),
                         "the cleaned tree shares a container with the parsed one");
    }
};

// ---- The reference for numbers: its own scan of the text, glibc for the values.

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the JSON number that starts at i (RFC 8259 grammar), or npos.
std::size_t numberEnd(std::string_view s, std::size_t i) {
    const auto digits = [&](std::size_t at) {
        std::size_t end = at;
        while (end < s.size() && isDigit(s[end])) ++end;
        return end;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
        i = digits(i);
    } else {
        return std::string_view::npos;
    }
    if (i < s.size() && s[i] == '.') {
        const std::size_t end = digits(i + 1);
        if (end == i + 1) return std::string_view::npos;
        i = end;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t end = digits(i);
        if (end == i) return std::string_view::npos;
        i = end;
    }
    return i;
}

// The number texts of an input that is one JSON number or an array of them; nullopt otherwise.
std::optional<std::vector<std::string_view>> numberTexts(std::string_view s, bool* isArray) {
    std::vector<std::string_view> texts;
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < s.size() && isJsonSpace(s[i])) ++i;
    };
    const auto number = [&] {
        const std::size_t end = numberEnd(s, i);
        if (end == std::string_view::npos) return false;
        texts.push_back(s.substr(i, end - i));
        i = end;
        return true;
    };
    skipSpace();
    *isArray = i < s.size() && s[i] == '[';
    if (*isArray) {
        ++i;
        skipSpace();
        if (i < s.size() && s[i] != ']') {
            for (;;) {
                if (!number()) return std::nullopt;
                skipSpace();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    skipSpace();
                    continue;
                }
                break;
            }
        }
        if (i >= s.size() || s[i] != ']') return std::nullopt;
        ++i;
    } else if (!number()) {
        return std::nullopt;
    }
    skipSpace();
    if (i != s.size()) return std::nullopt;
    return texts;
}

struct Expected {
    enum { Signed, Unsigned, Real } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    bool beyondDouble = false;  // strtod overflowed to infinity
};

Expected reference(std::string_view text) {
    Expected e{Expected::Real};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (auto [end, ec] = std::from_chars(first, last, e.i); ec == std::errc() && end == last) {
            e.kind = Expected::Signed;
            return e;
        }
        if (text[0] != '-') {
            if (auto [end, ec] = std::from_chars(first, last, e.u); ec == std::errc() && end == last) {
                e.kind = Expected::Unsigned;
                return e;
            }
        }
    }
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string terminated(text);
    errno = 0;
    char* end = nullptr;
    e.d = strtod_l(terminated.c_str(), &end, c);
    FUZZ_REQUIRE(end == terminated.c_str() + terminated.size(), "the reference scan and strtod disagree on a number");
    e.beyondDouble = errno == ERANGE && std::isinf(e.d);
    return e;
}

void checkNumber(std::string_view text, const id& value) {
    const Expected e = reference(text);
    const auto number = as<NSNumber>(value);
    const std::string t(text);
    if (!number || number->isBool()) FUZZ_FAIL("%s was not read as a number", t.c_str());
    switch (e.kind) {
        case Expected::Signed:
            if (number->kind() != NSNumber::Kind::Int || number->longLongValue() != e.i)
                FUZZ_FAIL("%s read as %s, expected the integer %" PRId64, t.c_str(), qPrintable(number->description()),
                          e.i);
            return;
        case Expected::Unsigned:
            if (number->kind() != NSNumber::Kind::UInt || number->unsignedLongLongValue() != e.u)
                FUZZ_FAIL("%s read as %s, expected the integer %" PRIu64, t.c_str(), qPrintable(number->description()),
                          e.u);
            return;
        case Expected::Real: {
            const double got = number->doubleValue();
            if (number->kind() != NSNumber::Kind::Double || std::memcmp(&got, &e.d, sizeof got) != 0)
                FUZZ_FAIL("%s read as %a (%s), expected %a (%.17g)", t.c_str(), got, qPrintable(number->description()),
                          e.d, e.d);
            return;
        }
    }
}

void checkNumbers(std::string_view input, const id& parsed) {
    bool isArray = false;
    const auto texts = numberTexts(input, &isArray);
    if (!texts) return;
    if (!parsed) {
        // A valid number text may be refused only when it lies beyond the range of double.
        bool beyond = false;
        for (std::string_view text : *texts) beyond = beyond || reference(text).beyondDouble;
        FUZZ_REQUIRE(beyond, "a valid JSON number text was refused");
        return;
    }
    if (!isArray) {
        checkNumber(texts->front(), parsed);
        return;
    }
    const auto array = as<NSArray>(parsed);
    FUZZ_REQUIRE(array && array->count() == texts->size(), "an array of numbers was read as something else");
    for (std::size_t i = 0; i < texts->size(); ++i) checkNumber((*texts)[i], array->items()[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    Ref<NSError> error;
    const id value = NSJSONSerialization::JSONObjectWithData(bytes, NSJSONReadingFragmentsAllowed, &error);
    FUZZ_REQUIRE((value == nullptr) == (error != nullptr), "a read gave both a value and an error, or neither");

    Ref<NSError> strictError;
    const id strict = NSJSONSerialization::JSONObjectWithData(bytes, 0, &strictError);
    const bool container = isKindOf<NSArray>(value) || isKindOf<NSDictionary>(value);
    FUZZ_REQUIRE((strict != nullptr) == container, "without fragments allowed, exactly arrays and objects are read");

    const id cleaned = MyCustomObject::noNullObject(value);
    if (!value) {
        FUZZ_REQUIRE(cleaned == nullptr, "noNullObject of nil is not nil");
    } else {
        Walk walk;
        walk.mirror(value, cleaned);
        walk.requireNothingShared();
    }

    checkNumbers(std::string_view(bytes.constData(), bytes.size()), value);
    return 0;
}
