#include "NSDate.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <mutex>

namespace {
std::mutex clockMutex;
std::function<NSTimeInterval()>& testClock() {
    static std::function<NSTimeInterval()> clock;
    return clock;
}
}  // namespace

Ref<NSDate> NSDate::date() {
    {
        std::lock_guard lock(clockMutex);
        if (testClock()) return std::make_shared<NSDate>(testClock()());
    }
    return std::make_shared<NSDate>(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void NSDate::setClockForTesting(std::function<NSTimeInterval()> clock) {
    std::lock_guard lock(clockMutex);
    testClock() = std::move(clock);
}

QString NSDate::description() const {
    const auto dt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(t_ * 1000.0)), QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

bool NSDate::isEqual(const NSObject& other) const {
    const auto* d = dynamic_cast<const NSDate*>(&other);
    return d && d->t_ == t_;
}
