#include "MyDate.h"

namespace MyDate {

Ref<NSString> formatTimeInyyyyMMddHHmmss(const Ref<NSDate>& self) {
    if (!self) return nullptr;
    // Made anew on every call: a formatter is not shared between threads.
    NSDateFormatter formatter;
    formatter.setDateFormat(QStringLiteral("MMddHHmm"));
    return formatter.stringFromDate(self);
}

}  // namespace MyDate
