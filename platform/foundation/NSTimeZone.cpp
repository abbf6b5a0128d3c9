/*
 * Names time zones and asks ICU for their offsets; the system zone is detected once, held in a
 * static guarded by zoneMutex, and detected again after resetSystemTimeZone() clears it.
 */
#include "NSTimeZone.h"

#include "IcuSupport.h"
#include "NSDate.h"

#include <unicode/timezone.h>

#include <memory>
#include <mutex>

namespace {
std::mutex zoneMutex;
Ref<NSTimeZone>& cachedSystemZone() {
    static Ref<NSTimeZone> zone;
    return zone;
}
}  // namespace

Ref<NSTimeZone> NSTimeZone::systemTimeZone() {
    std::lock_guard lock(zoneMutex);
    Ref<NSTimeZone>& zone = cachedSystemZone();
    if (!zone) {
        std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString id;
        if (host) host->getID(id);
        QString name = icusupport::fromIcu(id);
        // An undetectable or unknown host zone is named GMT.
        if (name.isEmpty() || name == QLatin1String("Etc/Unknown")) name = QStringLiteral("GMT");
        zone = std::make_shared<NSTimeZone>(name);
    }
    return zone;
}

void NSTimeZone::resetSystemTimeZone() {
    std::lock_guard lock(zoneMutex);
    cachedSystemZone().reset();
}

Ref<NSTimeZone> NSTimeZone::timeZoneWithName(const QString& name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icusupport::toIcu(name)));
    // ICU returns its unknown zone, not null, for an unrecognized ID; comparing against it is what
    // rejects the name.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return std::make_shared<NSTimeZone>(name);
}

NSInteger NSTimeZone::secondsFromGMTForDate(const Ref<NSDate>& date) const {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icusupport::toIcu(name_)));
    // UDate counts milliseconds; a null date reads as the epoch, and false says the moment is in
    // GMT rather than local time.
    const UDate when = date ? date->timeIntervalSince1970() * 1000.0 : 0.0;
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(when, false, raw, dst, status);
    // raw and dst are milliseconds: 3600000 plus 3600000 gives 7200 seconds; an ICU failure gives
    // 0.
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

bool NSTimeZone::isEqual(const NSObject& other) const {
    const auto* z = dynamic_cast<const NSTimeZone*>(&other);
    // Equality is by name alone, so two names for one zone are not equal.
    return z && z->name_ == name_;
}
