#include "SchemeHandlerRegistry.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace {

QStringList xdgDirs(const char* homeVariable, const QString& homeDefault, const char* dirsVariable,
                    const QString& dirsDefault) {
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty()) home = QDir::homePath() + homeDefault;
    QString dirs = qEnvironmentVariable(dirsVariable);
    if (dirs.isEmpty()) dirs = dirsDefault;
    return QStringList{home} + dirs.split(u':', Qt::SkipEmptyParts);
}

bool fileListsMimeType(const QString& path, const QString& mimeType, bool desktopEntry) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (desktopEntry) {
            if (line.startsWith(QStringLiteral("MimeType=")) &&
                line.mid(9).split(u';', Qt::SkipEmptyParts).contains(mimeType))
                return true;
        } else if (line.startsWith(mimeType + u'=') && !line.mid(mimeType.size() + 1).trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool SchemeHandlerRegistry::hasHandlerForScheme(const QString& scheme) {
    const QString mimeType = QStringLiteral("x-scheme-handler/") + scheme;
    const QStringList dataDirs = xdgDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                         QStringLiteral("/usr/local/share:/usr/share"));
    const QStringList configDirs =
        xdgDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& dir : configDirs)
        if (fileListsMimeType(dir + QStringLiteral("/mimeapps.list"), mimeType, false)) return true;
    for (const QString& dir : dataDirs) {
        const QDir applications(dir + QStringLiteral("/applications"));
        for (const char* list : {"mimeapps.list", "defaults.list", "mimeinfo.cache"})
            if (fileListsMimeType(applications.filePath(QString::fromLatin1(list)), mimeType, false)) return true;
        for (const QString& entry : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files))
            if (fileListsMimeType(applications.filePath(entry), mimeType, true)) return true;
    }
    return false;
}
