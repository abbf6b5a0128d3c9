#pragma once
// A compact local time stamp of a date.

#include "Foundation.h"

namespace MyDate {

// The date in the system time zone and current locale as "MMddHHmm" (month, day, 24-hour
// hour, minute; 8 digits, no year, no seconds). nil gives nil.
Ref<NSString> formatTimeInyyyyMMddHHmmss(const Ref<NSDate>& self);

}  // namespace MyDate
