#pragma once
// noNullObject: a JSON value with every null replaced by the empty string.

#include "Foundation.h"

namespace MyCustomObject {

// Decides by the receiver's class name: one with "Dictionary" in it gives a new mutable
// dictionary of the cleaned values under the same keys, "Array" a new mutable array of the
// cleaned elements, "Null" / "null" / "NULL" the empty string, and anything else the receiver
// itself. The walk keeps its own stack, so any depth is handled. nil gives nil.
id noNullObject(const id& object);

}  // namespace MyCustomObject
