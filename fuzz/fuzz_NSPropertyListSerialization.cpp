// Reads any bytes as an XML property list and checks:
// - a read gives a value or an error, never both or neither, and names the XML format;
// - the mutability option is honoured on every container and string;
// - whatever was read can be written again and reads back as the same value (dates to the
//   whole second, the precision of the XML format; every NaN as a NaN).

#include "Foundation.h"
#include "FuzzCheck.h"

#include <cmath>
#include <cstring>

namespace {

void checkMutability(const id& value, NSPropertyListMutabilityOptions options) {
    const bool mutableContainers = options != NSPropertyListImmutable;
    if (const auto dictionary = as<NSDictionary>(value)) {
        FUZZ_REQUIRE(isKindOf<NSMutableDictionary>(value) == mutableContainers, "a dictionary's mutability is wrong");
        for (const auto& [key, item] : dictionary->entries()) checkMutability(item, options);
    } else if (const auto array = as<NSArray>(value)) {
        FUZZ_REQUIRE(isKindOf<NSMutableArray>(value) == mutableContainers, "an array's mutability is wrong");
        for (const auto& item : array->items()) checkMutability(item, options);
    } else if (isKindOf<NSString>(value)) {
        FUZZ_REQUIRE(isKindOf<NSMutableString>(value) == (options == NSPropertyListMutableContainersAndLeaves),
                     "a string's mutability is wrong");
    }
}

bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same value, as a reader of the written list must see it.
bool same(const id& a, const id& b) {
    if (!a || !b) return a == b;
    if (const auto s = as<NSString>(a)) return isKindOf<NSString>(b) && s->qString() == as<NSString>(b)->qString();
    if (const auto n = as<NSNumber>(a)) {
        const auto m = as<NSNumber>(b);
        if (!m || m->kind() != n->kind()) return false;
        switch (n->kind()) {
            case NSNumber::Kind::Bool:
                return n->boolValue() == m->boolValue();
            case NSNumber::Kind::Int:
                return n->longLongValue() == m->longLongValue();
            case NSNumber::Kind::UInt:
                return n->unsignedLongLongValue() == m->unsignedLongLongValue();
            case NSNumber::Kind::Double:
                return sameDouble(n->doubleValue(), m->doubleValue());
        }
    }
    if (const auto d = as<NSData>(a)) return isKindOf<NSData>(b) && d->bytes() == as<NSData>(b)->bytes();
    if (const auto t = as<NSDate>(a)) {
        const auto u = as<NSDate>(b);
        return u && std::floor(t->timeIntervalSince1970()) == std::floor(u->timeIntervalSince1970());
    }
    if (const auto d = as<NSDictionary>(a)) {
        const auto e = as<NSDictionary>(b);
        if (!e || e->count() != d->count()) return false;
        for (std::size_t i = 0; i < d->entries().size(); ++i)
            if (!same(d->entries()[i].first, e->entries()[i].first) ||
                !same(d->entries()[i].second, e->entries()[i].second))
                return false;
        return true;
    }
    if (const auto x = as<NSArray>(a)) {
        const auto y = as<NSArray>(b);
        if (!y || y->count() != x->count()) return false;
        for (std::size_t i = 0; i < x->items().size(); ++i)
            if (!same(x->items()[i], y->items()[i])) return false;
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes =
        NSData::dataWithBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // The input's length picks the option, so that every input replays the same way.
    const NSPropertyListMutabilityOptions options = size % 3;

    NSPropertyListFormat format = 0;
    Ref<NSError> error;
    const id value = NSPropertyListSerialization::propertyListWithData(bytes, options, &format, &error);
    FUZZ_REQUIRE((value == nullptr) == (error != nullptr), "a read gave both a value and an error, or neither");
    if (!value) return 0;
    FUZZ_REQUIRE(format == NSPropertyListXMLFormat_v1_0, "a read list does not say it was XML");
    checkMutability(value, options);

    // The reader refuses every character that XML cannot carry, so whatever it gives can be written.
    Ref<NSError> writeError;
    const auto written =
        NSPropertyListSerialization::dataWithPropertyList(value, NSPropertyListXMLFormat_v1_0, 0, &writeError);
    if (!written) FUZZ_FAIL("a list that was read cannot be written: %s", qPrintable(writeError->description()));
    Ref<NSError> rereadError;
    const id reread = NSPropertyListSerialization::propertyListWithData(written, options, nullptr, &rereadError);
    if (!reread)
        FUZZ_FAIL("the written list does not read back: %s\n%s", qPrintable(rereadError->description()),
                  written->bytes().constData());
    if (!same(value, reread))
        FUZZ_FAIL("the written list reads back as another value:\n%s", written->bytes().constData());
    return 0;
}
