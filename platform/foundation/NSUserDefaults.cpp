#include "NSUserDefaults.h"

#include "NSBundle.h"
#include "NSNumber.h"
#include "NSPropertyListSerialization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

namespace {
// Values are kept as immutable copies, so that a caller who changes its container afterwards
// changes nothing stored, as on the platform. nil when the value is not a property list.
id storedCopy(const id& value, QString* problem) {
    Ref<NSError> error;
    const auto data = NSPropertyListSerialization::dataWithPropertyList(value, NSPropertyListXMLFormat_v1_0, 0, &error);
    if (!data) {
        *problem =
            error ? describe(error->userInfo() ? error->userInfo()->objectForKey(QStringLiteral("NSDebugDescription"))
                                               : nullptr)
                  : QString();
        return nullptr;
    }
    return NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, nullptr);
}
}  // namespace

NSUserDefaults::NSUserDefaults() = default;

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static NSUserDefaults defaults;
    return defaults;
}

QString NSUserDefaults::filePath() const { return dataDirectory() + QStringLiteral("/Preferences.plist"); }

void NSUserDefaults::loadLocked() const {
    if (values_) return;
    values_ = NSMutableDictionary::dictionary();
    unreadable_.clear();
    QFile file(filePath());
    if (!file.exists()) return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // Settings that exist but cannot be read now (permissions, a failing disk) may be readable
        // later: writing would replace them with this run's few values, so nothing is written.
        unreadable_ = QStringLiteral("%1 exists but cannot be read (%2)").arg(file.fileName(), file.errorString());
        qWarning("NSUserDefaults: %s; changes are kept for this run only", qPrintable(unreadable_));
        return;
    }
    file.close();
    Ref<NSError> error;
    const auto plist = NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes(bytes),
                                                                         NSPropertyListImmutable, nullptr, &error);
    if (const auto dict = as<NSDictionary>(plist)) {
        values_ = NSMutableDictionary::dictionaryWithDictionary(*dict);
        return;
    }
    // Keep the damaged file for inspection under a name of its own (an earlier one stays too),
    // and start afresh beside it.
    const QString base = filePath() + QStringLiteral(".corrupt");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n) aside = base + QLatin1Char('-') + QString::number(n);
    if (!QFileInfo::exists(aside) && file.rename(aside)) {
        qWarning("NSUserDefaults: %s is not a property list of settings; moved it to %s", qPrintable(filePath()),
                 qPrintable(aside));
        return;
    }
    unreadable_ = QStringLiteral("%1 is not a property list of settings and cannot be moved aside (%2)")
                      .arg(filePath(), file.errorString());
    qWarning("NSUserDefaults: %s; changes are kept for this run only", qPrintable(unreadable_));
}

id NSUserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return values_->objectForKey(key);
}

void NSUserDefaults::setObject(id value, const QString& key) {
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    QString problem;
    id copy = storedCopy(value, &problem);
    if (!copy) {
        // The platform raises here; refusing the value keeps the stored file readable.
        qWarning("NSUserDefaults: value for key \"%s\" is not a property list (%s); not stored", qPrintable(key),
                 qPrintable(problem));
        return;
    }
    std::lock_guard lock(mutex_);
    loadLocked();
    values_->setObject(std::move(copy), key);
    dirty_ = true;
    writeLocked();
}

void NSUserDefaults::removeObjectForKey(const QString& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (!values_->objectForKey(key)) return;
    values_->removeObjectForKey(key);
    dirty_ = true;
    writeLocked();
}

bool NSUserDefaults::boolForKey(const QString& key) const {
    const id value = objectForKey(key);
    if (const auto n = as<NSNumber>(value)) return n->boolValue();
    if (const auto s = as<NSString>(value)) return s->boolValue();
    return false;
}

void NSUserDefaults::setBool(bool value, const QString& key) { setObject(NSNumber::numberWithBool(value), key); }

Ref<NSString> NSUserDefaults::stringForKey(const QString& key) const {
    const id value = objectForKey(key);
    if (const auto s = as<NSString>(value)) return s;
    if (const auto n = as<NSNumber>(value)) return NSStr(n->description());
    return nullptr;
}

Ref<NSDictionary> NSUserDefaults::dictionaryForKey(const QString& key) const {
    return as<NSDictionary>(objectForKey(key));
}

bool NSUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    loadLocked();
    return writeLocked();
}

bool NSUserDefaults::writeLocked() {
    if (!dirty_) return true;
    if (!unreadable_.isEmpty()) {
        qWarning("NSUserDefaults: not writing: %s", qPrintable(unreadable_));
        return false;
    }
    const auto data =
        NSPropertyListSerialization::dataWithPropertyList(values_, NSPropertyListXMLFormat_v1_0, 0, nullptr);
    if (!data) return false;  // cannot happen: only property lists are stored
    // Write, flush and rename: a crash leaves either the old file or the new one, never half of one.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(data->bytes()) != data->bytes().size() || !file.commit()) {
        qWarning("NSUserDefaults: cannot write %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    dirty_ = false;
    return true;
}

void NSUserDefaults::resetForTesting() {
    std::lock_guard lock(mutex_);
    values_.reset();
    unreadable_.clear();
    dirty_ = false;
}
