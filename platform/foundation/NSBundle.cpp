#include "NSBundle.h"

#include "NSNumber.h"
#include "NSPropertyListSerialization.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtDebug>

#include <cstdlib>
#include <mutex>

namespace {
std::mutex bundleMutex;

constexpr auto kEnvironmentPrefix = "QUORVEL_";

Ref<NSDictionary> readPlistFile(const QString& path, bool warnWhenMissing) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (warnWhenMissing || file.exists())
            qWarning("NSBundle: cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return nullptr;
    }
    Ref<NSError> error;
    const auto plist = NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes(file.readAll()),
                                                                         NSPropertyListImmutable, nullptr, &error);
    auto dict = as<NSDictionary>(plist);
    if (!dict) qWarning("NSBundle: %s is not a property list dictionary; ignored", qPrintable(path));
    return dict;
}

QString userSettingsPath() {
    const QString named = qEnvironmentVariable("QUORVEL_SETTINGS_FILE");
    if (!named.isEmpty()) return named;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quorvel/settings.plist");
}

// An environment value takes the kind of the value it overrides, so a number stays a number.
id environmentValue(const QString& text, const id& current) {
    if (const auto n = as<NSNumber>(current)) {
        const QString t = text.trimmed();
        bool ok = false;
        switch (n->kind()) {
            case NSNumber::Kind::Bool:
                if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                    t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
                    return NSNumber::numberWithBool(true);
                if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                    t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
                    return NSNumber::numberWithBool(false);
                break;
            case NSNumber::Kind::Int:
            case NSNumber::Kind::UInt: {
                const long long i = t.toLongLong(&ok);
                if (ok) return NSNumber::numberWithLongLong(i);
                break;
            }
            case NSNumber::Kind::Double: {
                const double d = t.toDouble(&ok);
                if (ok) return NSNumber::numberWithDouble(d);
                break;
            }
        }
    }
    return NSStr(text);
}
}  // namespace

NSBundle::NSBundle() { reload(); }

NSBundle& NSBundle::mainBundle() {
    static NSBundle bundle;
    return bundle;
}

void NSBundle::reload() {
    auto merged = NSMutableDictionary::dictionary();
    if (const auto base = readPlistFile(QStringLiteral(":/Info.plist"), true))
        for (const auto& [k, v] : base->entries()) merged->setObject(v, k);
    if (const auto user = readPlistFile(userSettingsPath(), false))
        for (const auto& [k, v] : user->entries()) merged->setObject(v, k);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (!name.startsWith(QLatin1String(kEnvironmentPrefix))) continue;
        const QString key = name.mid(static_cast<qsizetype>(qstrlen(kEnvironmentPrefix)));
        // The two variables that place files are not settings.
        if (key.isEmpty() || key == QLatin1String("DATA_DIR") || key == QLatin1String("SETTINGS_FILE")) continue;
        merged->setObject(environmentValue(env.value(name), merged->objectForKey(key)), key);
    }
    const id identifier = merged->objectForKey(QStringLiteral("CFBundleIdentifier"));
    QString identifierText = identifier ? describe(identifier) : QString();
    std::lock_guard lock(bundleMutex);
    settings_ = merged;
    texts_.clear();
    bundleIdentifier_ = std::move(identifierText);
}

QString NSBundle::bundleIdentifier() const {
    std::lock_guard lock(bundleMutex);
    return bundleIdentifier_;
}

id NSBundle::objectForInfoDictionaryKey(const QString& key) const {
    std::lock_guard lock(bundleMutex);
    return settings_ ? settings_->objectForKey(key) : nullptr;
}

QString NSBundle::stringForKey(const QString& key) const {
    // The request client reads its key, its secret and its limits on every request: each text is
    // worked out once per reading of the layers.
    std::lock_guard lock(bundleMutex);
    auto it = texts_.constFind(key);
    if (it == texts_.constEnd()) {
        const id value = settings_ ? settings_->objectForKey(key) : nullptr;
        it = texts_.insert(key, value ? describe(value) : QString());
    }
    return *it;
}

QString NSBundle::pathForResource(const QString& name, const QString& type) const {
    if (name.isEmpty()) return {};
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString direct = QStringLiteral(":/") + fileName;
    if (QFileInfo(direct).isFile()) return direct;
    if (fileName.contains(QLatin1Char('/'))) return {};
    // A bare name is looked for in every folder of the compiled-in resources ("cell_2" finds
    // ":/images/cell_2.png"); there are few of them, so a walk is cheap.
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(QLatin1String(":/qt-project.org"))) continue;
        if (it.fileName() == fileName) return path;
    }
    return {};
}

QString dataDirectory() {
    // The variables are read in place and compared with the bytes the folder was last worked out
    // from: a handle per saved contact asks for the folder, and qgetenv would copy each value onto
    // the heap every time. Like qgetenv's own reading, this must not race a change of the
    // environment on another thread; the process changes it only between uses (tests, per case).
    // An empty variable counts as unset, as before.
    auto value = [](const char* name) {
        const char* text = std::getenv(name);
        return text ? text : "";
    };
    const char* own = value("QUORVEL_DATA_DIR");
    const char* xdg = "";
    const char* home = "";
    if (!*own) {
        xdg = value("XDG_DATA_HOME");
        if (!*xdg) home = value("HOME");
    }
    static std::mutex mutex;
    static bool known = false;
    static QByteArray lastOwn, lastXdg, lastHome;
    static QString dir;
    static bool made = false;
    std::lock_guard lock(mutex);
    if (!known || lastOwn != own || lastXdg != xdg || lastHome != home) {
        if (*own) {
            dir = QFile::decodeName(own);
        } else {
            QString base = QFile::decodeName(xdg);
            if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
            dir = base + QStringLiteral("/quorvel");
        }
        lastOwn = own;
        lastXdg = xdg;
        lastHome = home;
        known = true;
        made = false;
    }
    // Made once per folder worked out, not on every call.
    if (!made) made = QDir().mkpath(dir);
    return dir;
}
