#include "NSUserDefaults.h"

#include "NSBundle.h"
#include "NSNumber.h"
#include "NSPropertyListSerialization.h"

#include <QDir>
#include <QFile>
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
    QFile file(filePath());
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("NSUserDefaults: cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return;
    }
    Ref<NSError> error;
    const auto plist = NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes(file.readAll()),
                                                                         NSPropertyListImmutable, nullptr, &error);
    file.close();
    if (const auto dict = as<NSDictionary>(plist)) {
        values_ = NSMutableDictionary::dictionaryWithDictionary(*dict);
        return;
    }
    // Keep the unreadable file for inspection instead of overwriting it with the next change.
    const QString aside = filePath() + QStringLiteral(".corrupt");
    QFile::remove(aside);
    QFile::rename(filePath(), aside);
    qWarning("NSUserDefaults: %s is not a property list of settings; moved it to %s", qPrintable(filePath()),
             qPrintable(aside));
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
    dirty_ = false;
}
