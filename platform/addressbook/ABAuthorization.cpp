#include "ABAuthorization.h"

#include "ABSQLite.h"
#include "NSBundle.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

const QString kService = QStringLiteral("contacts");

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS access(
    service TEXT NOT NULL,
    client TEXT NOT NULL,
    status INTEGER NOT NULL CHECK(status BETWEEN 1 AND 3),
    PRIMARY KEY(service, client)
);
)sql";

// The permission is checked on every handle and every save, so answers are kept in memory
// for as long as the file has not changed. The file uses a rollback journal, where every
// commit, by any process, bumps the change counter in the database header (bytes 24-27);
// reading those four bytes is all a check costs while nothing changes.
struct Settings {
    ~Settings() {
        if (fd >= 0) ::close(fd);
    }
    bool changeCounter(quint32& counter) const {
        unsigned char bytes[4];
        if (::pread(fd, bytes, sizeof bytes, 24) != static_cast<ssize_t>(sizeof bytes)) return false;
        counter = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
        return true;
    }

    std::unique_ptr<absql::Database> db;
    absql::Statement select;
    absql::Statement upsert;
    absql::Statement remove;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    quint32 cachedAt = 0;
    std::map<QString, ABAuthorizationStatus> cache;
};

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

bool sameFile(const Settings& settings, const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == settings.device &&
           info.st_ino == settings.inode;
}

// The open settings file at path; opened again when it was removed or replaced (looked at
// only when verify is set: once per handle, not on every save).
std::map<QString, std::unique_ptr<Settings>>& settingsCache() {
    static std::map<QString, std::unique_ptr<Settings>> open;
    return open;
}

Settings* settingsFor(const QString& path, bool verify, absql::Failure* failure) {
    auto& open = settingsCache();
    if (auto found = open.find(path); found != open.end()) {
        if (!verify || sameFile(*found->second, path)) return found->second.get();
        open.erase(found);
    }
    auto db = absql::Database::open(path, failure, absql::Database::Journal::Rollback);
    if (!db || !db->exec(kSchema, failure)) return nullptr;
    auto settings = std::make_unique<Settings>();
    settings->select = absql::Statement(db->handle(), "SELECT status FROM access WHERE service = ?1 AND client = ?2");
    settings->upsert = absql::Statement(db->handle(),
                                        "INSERT INTO access(service, client, status) VALUES(?1, ?2, ?3) "
                                        "ON CONFLICT(service, client) DO UPDATE SET status = excluded.status");
    settings->remove = absql::Statement(db->handle(), "DELETE FROM access WHERE service = ?1 AND client = ?2");
    if (!settings->select.isValid() || !settings->upsert.isValid() || !settings->remove.isValid()) {
        db->fail(failure, sqlite3_errcode(db->handle()));
        return nullptr;
    }
    settings->db = std::move(db);
    settings->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (settings->fd < 0 || ::fstat(settings->fd, &info) != 0) {
        absql::fail(failure, SQLITE_CANTOPEN, path, QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    settings->device = info.st_dev;
    settings->inode = info.st_ino;
    auto& slot = open[path];
    slot = std::move(settings);
    return slot.get();
}

ABAuthorizationStatus lookUp(Settings& settings, const QString& application, absql::Failure* failure) {
    quint32 counter = 0;
    const bool counted = settings.changeCounter(counter);
    if (!counted || counter != settings.cachedAt) {
        settings.cache.clear();
        settings.cachedAt = counter;
    } else if (auto found = settings.cache.find(application); found != settings.cache.end()) {
        return found->second;
    }
    // The counter was read before the query: a change landing in between bumps it again, so
    // the answer below can never be kept past that change.
    absql::Statement& select = settings.select;
    select.reset();
    select.bind(1, kService);
    select.bind(2, application);
    const int rc = select.step();
    ABAuthorizationStatus status = kABAuthorizationStatusRestricted;
    bool known = true;
    if (rc == SQLITE_DONE) {
        status = kABAuthorizationStatusNotDetermined;
    } else if (rc == SQLITE_ROW) {
        const qint64 stored = select.int64(0);
        if (stored >= kABAuthorizationStatusRestricted && stored <= kABAuthorizationStatusAuthorized) status = stored;
    } else {
        known = false;  // busy or unreadable now: restricted, and asked again next time
        settings.db->fail(failure, rc);
    }
    select.reset();
    if (known && counted) settings.cache[application] = status;
    return status;
}

}  // namespace

namespace ABAuthorization {

QString settingsPath(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("Privacy.sqlite3")); }

QString settingsPath() { return settingsPath(dataDirectory()); }

QString currentApplicationIdentifier() {
    QString identifier = NSBundle::mainBundle().bundleIdentifier();
    if (identifier.isEmpty()) identifier = QCoreApplication::applicationName();
    return identifier;
}

QString currentApplicationDisplayName() {
    QString name = NSBundle::mainBundle().stringForKey(QStringLiteral("CFBundleDisplayName"));
    if (name.isEmpty()) name = NSBundle::mainBundle().stringForKey(QStringLiteral("CFBundleName"));
    if (name.isEmpty()) name = currentApplicationIdentifier();
    return name;
}

ABAuthorizationStatus statusForApplication(const QString& application) {
    return statusForApplication(application, settingsPath(), true);
}

ABAuthorizationStatus statusForApplication(const QString& application, const QString& path, bool verifyFile,
                                           absql::Failure* failure) {
    std::lock_guard lock(settingsMutex());
    Settings* settings = settingsFor(path, verifyFile, failure);
    if (!settings) return kABAuthorizationStatusRestricted;
    return lookUp(*settings, application, failure);
}

bool setStatusForApplication(const QString& application, ABAuthorizationStatus status, QString* error) {
    absql::Failure failure;
    if (changeStatusForApplication(application, status, &failure)) return true;
    if (error) *error = failure.message;
    return false;
}

bool changeStatusForApplication(const QString& application, ABAuthorizationStatus status, absql::Failure* failure) {
    if (status < kABAuthorizationStatusNotDetermined || status > kABAuthorizationStatusAuthorized) {
        absql::fail(failure, SQLITE_MISUSE, {}, QStringLiteral("%1 is no permission status (0 to 3)").arg(status));
        return false;
    }
    const QString path = settingsPath();
    std::lock_guard lock(settingsMutex());
    Settings* settings = settingsFor(path, true, failure);
    if (!settings) return false;
    settings->cache.clear();
    absql::Statement& statement = status == kABAuthorizationStatusNotDetermined ? settings->remove : settings->upsert;
    statement.reset();
    statement.bind(1, kService);
    statement.bind(2, application);
    if (status != kABAuthorizationStatusNotDetermined) statement.bind(3, static_cast<qint64>(status));
    const int rc = statement.step();
    if (rc != SQLITE_DONE) settings->db->fail(failure, rc);
    statement.reset();
    return rc == SQLITE_DONE;
}

bool moveDamagedSettingsAside(QString* movedTo, absql::Failure* failure) {
    const QString path = settingsPath();
    std::lock_guard lock(settingsMutex());
    absql::Failure found;
    if (Settings* settings = settingsFor(path, true, &found)) {
        // The header is sound; a full read of the small table finds damage further in.
        qint64 rows = 0;
        if (settings->db->queryInt("SELECT count(*) FROM access", rows, &found)) return true;
    }
    if (!found.damaged()) {
        if (failure) *failure = found;
        return false;
    }
    // Kept beside the new file under a name that says what it is, never deleted: it is the
    // user's, and may still be of use to somebody who can repair it.
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    settingsCache().erase(path);
    for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
        if (!QFile::exists(path + suffix)) continue;
        if (!QFile::rename(path + suffix, aside + suffix)) {
            absql::fail(failure, SQLITE_CANTOPEN, path, QStringLiteral("cannot move %1 aside").arg(path + suffix));
            return false;
        }
    }
    if (movedTo) *movedTo = aside;
    if (failure) *failure = {};
    return true;
}

}  // namespace ABAuthorization
