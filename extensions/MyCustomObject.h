#pragma once
// noNullObject: a JSON value with every null replaced by the empty string.

#include "Foundation.h"

namespace MyCustomObject {

// Decides by the receiver's class name: one with "Dictionary" in it gives a new mutable
// dictionary of the cleaned values under the same keys, "Array" a new mutable array of the
// cleaned elements, "Null" / "null" / "NULL" the empty string, and anything else the receiver
// itself. The walk keeps its own stack, so any depth is handled. nil gives nil.
id noNullObject(const id& object);
// The same for a value handed over by its only holder (as the request client does with a parsed
// response): containers that nothing else holds give their content to the new containers instead
// of being copied, which the caller cannot tell apart from a copy, since it gave the value up.
id noNullObject(id&& object);

}  // namespace MyCustomObject
