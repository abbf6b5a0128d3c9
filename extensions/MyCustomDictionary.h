#pragma once
// Dictionary lookups that always give a value of the asked-for kind, and two writers.
// A nil receiver is taken as an empty dictionary.

#include "Foundation.h"

namespace MyCustomDictionary {

// The value's "%@" text; the empty string for a missing key, a null, and the texts
// "<null>", "<NULL>", "NULL", "null" and "(null)". Never nil.
Ref<NSString> stringForKey(const Ref<NSDictionary>& dictionary, const id& key);
Ref<NSString> stringForKey(const Ref<NSDictionary>& dictionary, const QString& key);
// The text stringForKey gives for a value already looked up (nil for a missing key), for
// callers that walk a dictionary's entries and would otherwise look each key up again.
QString stringForValue(const id& value);

// The stored dictionary itself (not a copy) when the value is one, mutable or not; otherwise
// a new empty immutable dictionary.
Ref<NSDictionary> dictionaryForKey(const Ref<NSDictionary>& dictionary, const id& key);
Ref<NSDictionary> dictionaryForKey(const Ref<NSDictionary>& dictionary, const QString& key);

// The stored array itself when the value is one; otherwise a new empty immutable array.
Ref<NSArray> arrayForKey(const Ref<NSDictionary>& dictionary, const id& key);
Ref<NSArray> arrayForKey(const Ref<NSDictionary>& dictionary, const QString& key);

// Compact JSON text with the keys in the dictionary's order; nil when a value has no JSON form.
Ref<NSString> json_String(const Ref<NSDictionary>& dictionary);

// "<xml><key>text</key>...</xml>" in UTF-8 for every key whose stringForKey text is not empty,
// nothing escaped; zero bytes for a dictionary without keys.
Ref<NSMutableData> xmlPostData(const Ref<NSDictionary>& dictionary);

}  // namespace MyCustomDictionary
