#pragma once
// JSON reading into our object tree and writing from it.
//
// Reading accepts UTF-8 (a leading byte-order mark is skipped) and UTF-16 / UTF-32 in either
// byte order, told apart by a byte-order mark or by the zero bytes of the first characters, as
// the platform does. It gives nil and an error for anything that is not JSON, for a top-level
// value other than an array or an object (unless NSJSONReadingFragmentsAllowed), and for nesting
// deeper than 512 arrays and objects. The parser keeps its nesting on the heap, so no input can
// exhaust the stack. Integers that fit 64 bits stay exact; every other number is the correctly
// rounded double of its text (one that underflows is a zero of its sign), and a number beyond
// the range of double is refused, since JSON values hold finite numbers only; true and false
// become the two boolean numbers. Of repeated keys in one object the last value counts.

#include "NSArray.h"
#include "NSData.h"
#include "NSDictionary.h"
#include "NSError.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSString.h"

using NSJSONReadingOptions = NSUInteger;
constexpr NSJSONReadingOptions NSJSONReadingMutableContainers = 1;
constexpr NSJSONReadingOptions NSJSONReadingMutableLeaves = 2;
constexpr NSJSONReadingOptions NSJSONReadingFragmentsAllowed = 4;
constexpr NSJSONReadingOptions NSJSONReadingAllowFragments = NSJSONReadingFragmentsAllowed;

using NSJSONWritingOptions = NSUInteger;
constexpr NSJSONWritingOptions NSJSONWritingPrettyPrinted = 1;
constexpr NSJSONWritingOptions NSJSONWritingSortedKeys = 2;
constexpr NSJSONWritingOptions NSJSONWritingFragmentsAllowed = 4;
constexpr NSJSONWritingOptions NSJSONWritingWithoutEscapingSlashes = 8;

// The platform's error domain and code for data that could not be read or written as JSON.
inline const QString NSCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
constexpr NSInteger NSPropertyListReadCorruptError = 3840;
constexpr NSInteger NSPropertyListWriteInvalidError = 3852;

class NSJSONSerialization {
public:
    // The deepest nesting of arrays and objects that reading accepts.
    static constexpr int kMaximumNestingDepth = 512;

    // The parsed value; nil (and *error set when error is given) when the data is no JSON text.
    // With NSJSONReadingMutableContainers every array and object becomes mutable; with
    // NSJSONReadingMutableLeaves every string does.
    static id JSONObjectWithData(const Ref<NSData>& data, NSJSONReadingOptions options, Ref<NSError>* error);
    static id JSONObjectWithData(const QByteArray& data, NSJSONReadingOptions options, Ref<NSError>* error);

    // Compact UTF-8 JSON text (no white space unless NSJSONWritingPrettyPrinted; keys in the
    // dictionary's order unless NSJSONWritingSortedKeys; "/" written as "\/" unless
    // NSJSONWritingWithoutEscapingSlashes). nil and an error when the object is not a valid
    // JSON object (see isValidJSONObject) or holds a string that has no UTF-8 form.
    static Ref<NSData> dataWithJSONObject(const id& object, NSJSONWritingOptions options, Ref<NSError>* error);

    // True when object is an array or dictionary whose content is only strings, finite numbers,
    // NSNull, arrays and dictionaries with string keys, without a container inside itself.
    static bool isValidJSONObject(const id& object);
};
