#pragma once
// Core Foundation's reference types as the address book hands them out.
//
// A create or copy function gives its caller a reference of its own; CFRelease ends
// that reference by clearing the caller's variable. Objects are shared_ptr-owned, so a
// reference the caller forgets to release is freed when the variable goes out of scope
// instead of leaking, and releasing a null reference is harmless.

#include "NSArray.h"
#include "NSDictionary.h"
#include "NSError.h"
#include "NSString.h"

using CFTypeRef = id;
using CFStringRef = Ref<NSString>;
using CFArrayRef = Ref<NSArray>;
using CFDictionaryRef = Ref<NSDictionary>;
using CFErrorRef = Ref<NSError>;
using CFIndex = long;

template <class T>
void CFRelease(Ref<T>& object) {
    object.reset();
}
