#pragma once
// String helpers: trimming, MD5 in hex, digit filter, transliteration, JSON parsing, a random
// text and three pattern tests. A nil receiver gives nil, as a message to nil does.

#include "Foundation.h"

namespace MyCustomString {

// The text without white space and line ends at either end; inner characters stay.
Ref<NSString> absoluteString(const Ref<NSString>& self);

// MD5 of the UTF-8 bytes up to the first U+0000, as 32 upper-case hex digits.
Ref<NSString> md5_32Bit_String(const Ref<NSString>& self);

// The ASCII digits of the text, in order, as a new mutable string; an empty receiver itself.
Ref<NSString> onlyIntegerString(const Ref<NSString>& self);

// The text in Latin letters without diacritics ("你好" -> "ni hao").
Ref<NSString> pinyinString(const Ref<NSString>& self);

// The text parsed as JSON with mutable containers: a dictionary or an array; nil otherwise.
id dictionary(const Ref<NSString>& self);

// 32 letters, each drawn uniformly and independently from A to Z.
Ref<NSString> random32bitString();

// Pattern tests of the argument (the receiver is not looked at): the whole argument must match.
BOOL isValidateEmail(const Ref<NSString>& self, const Ref<NSString>& email);
BOOL isValidateMobile(const Ref<NSString>& self, const Ref<NSString>& mobile);
BOOL isValidateQQ(const Ref<NSString>& self, const Ref<NSString>& qq);

}  // namespace MyCustomString
