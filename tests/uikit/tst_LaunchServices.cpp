// One instance per data folder: where its lock and socket live, what a start does when another
// process holds the lock or the lock cannot be made, and hand-over from a real second process
// when the data folder cannot be written.
//
// The program doubles as that second process: "--hold-lock PATH" takes the lock and keeps it
// until its input closes; "--open URL" starts as the program would and exits with its status.

#include "LaunchServices.h"
#include "NSBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int holdLock(const QString& path) {
    QLockFile lock(path);
    if (!lock.tryLock(0)) return 2;
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int openURL(const QString& url) {
    bool accepted = false;
    QString message;
    switch (LaunchServices::claimSingleInstance(url, &accepted, &message)) {
        case LaunchServices::Claim::Handed:
            return accepted ? 0 : 1;
        case LaunchServices::Claim::Primary:
            return 3;
        case LaunchServices::Claim::Failed:
            std::fprintf(stderr, "%s\n", qPrintable(message));
            return 4;
    }
    return 5;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

uid_t ownerOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestLaunchServices : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> scratch_;
    QString runtime_;

    QString at(const QString& name) const { return scratch_->filePath(name); }

    void useDataFolder(const QString& path) { qputenv("QUORVEL_DATA_DIR", QFile::encodeName(path)); }

    // A second process of this program with the same surroundings.
    void startHelper(QProcess& process, const QStringList& arguments) {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QCoreApplication::applicationFilePath(), arguments);
    }

private slots:
    void init() {
        scratch_ = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch_->isValid());
        runtime_ = at(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(runtime_));
        QVERIFY(QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        qputenv("TMPDIR", QFile::encodeName(at(QStringLiteral("tmp"))));
        QVERIFY(QDir().mkdir(at(QStringLiteral("tmp"))));
        useDataFolder(at(QStringLiteral("data")));
    }

    void cleanup() {
        LaunchServices::releaseSingleInstance();
        qunsetenv("TMPDIR");
    }

    void theRuntimeFolder_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("expected");  // "xdg", "tmp" or "none"
        QTest::addColumn<QString>("problem");
        QTest::newRow("XDG_RUNTIME_DIR") << QString() << "xdg" << QString();
        QTest::newRow("XDG_RUNTIME_DIR unset") << "unset"
                                               << "tmp" << QString();
        QTest::newRow("XDG_RUNTIME_DIR names a file") << "xdg file"
                                                      << "tmp" << QString();
        QTest::newRow("XDG_RUNTIME_DIR names a link") << "xdg link"
                                                      << "tmp" << QString();
        QTest::newRow("XDG_RUNTIME_DIR of another user") << "xdg other user"
                                                         << "tmp" << QString();
        QTest::newRow("our folder left open to others") << "open"
                                                        << "xdg" << QString();
        QTest::newRow("the temporary one is a file") << "tmp file"
                                                     << "none"
                                                     << "is not a folder";
        QTest::newRow("the temporary one is another user's") << "tmp other user"
                                                             << "none"
                                                             << "belongs to another user";
    }

    // Only this user may enter the folder: a folder that others can enter, or one that is a link
    // or another user's, would let them stand in for the instance.
    void theRuntimeFolder() {
        QFETCH(QString, setUp);
        QFETCH(QString, expected);
        QFETCH(QString, problem);
        const bool root = ::geteuid() == 0;
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user);
        const QString tmpBase = at(QStringLiteral("tmp/runtime-")) + QString::fromLocal8Bit(user->pw_name);
        if (setUp != QString() && setUp != QStringLiteral("open")) qunsetenv("XDG_RUNTIME_DIR");
        if (setUp == QStringLiteral("xdg file")) {
            QVERIFY(writeFile(at(QStringLiteral("xdgfile")), "x"));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(at(QStringLiteral("xdgfile"))));
        } else if (setUp == QStringLiteral("xdg link")) {
            QVERIFY(QFile::link(runtime_, at(QStringLiteral("xdglink"))));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(at(QStringLiteral("xdglink"))));
        } else if (setUp == QStringLiteral("xdg other user")) {
            if (!root) QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(runtime_).constData(), 65534, 65534) == 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        } else if (setUp == QStringLiteral("open")) {
            QVERIFY(QDir().mkdir(runtime_ + QStringLiteral("/quorvel")));
            QVERIFY(::chmod(QFile::encodeName(runtime_ + QStringLiteral("/quorvel")).constData(), 0755) == 0);
        } else if (setUp == QStringLiteral("tmp file")) {
            QVERIFY(writeFile(tmpBase, "x"));
        } else if (setUp == QStringLiteral("tmp other user")) {
            if (!root) QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir().mkdir(tmpBase));
            QVERIFY(::chown(QFile::encodeName(tmpBase).constData(), 65534, 65534) == 0);
        }

        QString why;
        const QString folder = LaunchServices::runtimeDirectory(&why);
        if (expected == QStringLiteral("none")) {
            QVERIFY2(folder.isEmpty(), qPrintable(folder));
            QVERIFY2(why.contains(problem) && why.contains(tmpBase), qPrintable(why));
            QVERIFY(LaunchServices::instanceSocketPath().isEmpty());
            QVERIFY(LaunchServices::instanceLockPath().isEmpty());
            // Unguarded, the application still starts, and says why.
            QString message;
            bool accepted = true;
            QCOMPARE(LaunchServices::claimSingleInstance(QString(), &accepted, &message),
                     LaunchServices::Claim::Primary);
            QVERIFY2(message.contains(QStringLiteral("no runtime folder")) && message.contains(problem),
                     qPrintable(message));
            return;
        }
        QVERIFY2(!folder.isEmpty(), qPrintable(why));
        const QString base = expected == QStringLiteral("xdg") ? runtime_ : tmpBase;
        QCOMPARE(folder, base + QStringLiteral("/quorvel"));
        for (const QString& path : {folder, base}) {
            QCOMPARE(modeOf(path), mode_t(S_IFDIR | 0700) & 07777);
            QCOMPARE(ownerOf(path), ::geteuid());
        }
        QCOMPARE(QFileInfo(LaunchServices::instanceSocketPath()).path(), folder);
        QCOMPARE(QFileInfo(LaunchServices::instanceLockPath()).path(), folder);
    }

    void eachDataFolderHasItsOwnInstance() {
        const QString first = LaunchServices::instanceSocketPath();
        const QString firstLock = LaunchServices::instanceLockPath();
        useDataFolder(at(QStringLiteral("other")));
        const QString second = LaunchServices::instanceSocketPath();
        QVERIFY(first != second);
        QVERIFY(LaunchServices::instanceLockPath() != firstLock);
        useDataFolder(at(QStringLiteral("data")));
        QCOMPARE(LaunchServices::instanceSocketPath(), first);
        // Nothing of the instance goes into the data folders.
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("data/") + QFileInfo(first).fileName())));
    }

    void anUnwritableDataFolder_data() {
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<bool>("withRuntimeDir");
        QTest::newRow("inside a file") << QStringLiteral("file/data") << true;
        QTest::newRow("a file in its place") << QStringLiteral("file") << true;
        QTest::newRow("inside a file, no XDG_RUNTIME_DIR") << QStringLiteral("file/data") << false;
        QTest::newRow("a file in its place, no XDG_RUNTIME_DIR") << QStringLiteral("file") << false;
    }

    // The data folder cannot be made or written: this process still becomes the instance, and a
    // real second start hands its URL over to it.
    void anUnwritableDataFolder() {
        QFETCH(QString, dataFolder);
        QFETCH(bool, withRuntimeDir);
        if (!withRuntimeDir) qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(writeFile(at(QStringLiteral("file")), "not a folder"));
        useDataFolder(at(dataFolder));
        bool accepted = false;
        QString message;
        QCOMPARE(LaunchServices::claimSingleInstance(QString(), &accepted, &message), LaunchServices::Claim::Primary);
        QVERIFY2(message.isEmpty(), qPrintable(message));

        QStringList received;
        LaunchServices::setURLHandler([&](const QString& url) {
            received << url;
            return true;
        });
        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        startHelper(second, {QStringLiteral("--open"), QStringLiteral("wx1://platformId=wechat")});
        QVERIFY(finished.wait(30000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(received, QStringList{QStringLiteral("wx1://platformId=wechat")});
    }

    // Another process holds the lock for longer than a start waits: the start ends and says who
    // holds it; once that process lets go, a start becomes the instance.
    void aLockHeldByAnotherProcess() {
        const QString lockPath = LaunchServices::instanceLockPath();
        QVERIFY(!lockPath.isEmpty());
        QProcess holder;
        startHelper(holder, {QStringLiteral("--hold-lock"), lockPath});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        bool accepted = true;
        QString message;
        QCOMPARE(LaunchServices::claimSingleInstance(QString(), &accepted, &message), LaunchServices::Claim::Failed);
        QVERIFY(!accepted);
        QVERIFY2(message.contains(QStringLiteral("(process %1").arg(holder.processId())), qPrintable(message));
        QVERIFY2(message.contains(lockPath), qPrintable(message));

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(LaunchServices::claimSingleInstance(QString(), &accepted, &message), LaunchServices::Claim::Primary);
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }

    // A start that died holding the lock leaves its file behind: the next start takes it at once,
    // as no process holds it any more, and becomes the instance without a warning.
    void aLockLeftByAStartThatDied() {
        const QString lockPath = LaunchServices::instanceLockPath();
        QProcess holder;
        startHelper(holder, {QStringLiteral("--hold-lock"), lockPath});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        QVERIFY(QFileInfo::exists(lockPath));

        bool accepted = true;
        QString message;
        QCOMPARE(LaunchServices::claimSingleInstance(QString(), &accepted, &message), LaunchServices::Claim::Primary);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY(!QFileInfo::exists(lockPath));
    }

    // A lock that nobody holds but that cannot be taken is told as what it is, and the
    // application starts without the guard.
    void aLockThatCannotBeTaken() {
        const QString lockPath = LaunchServices::instanceLockPath();
        QVERIFY(QDir().mkdir(lockPath));
        bool accepted = true;
        QString message;
        QCOMPARE(LaunchServices::claimSingleInstance(QString(), &accepted, &message), LaunchServices::Claim::Primary);
        QVERIFY2(message.contains(lockPath + QStringLiteral(" exists but can neither be read nor removed")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("another instance may start")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Another start")), qPrintable(message));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QStringLiteral("--hold-lock")) return holdLock(arguments.value(2));
    if (arguments.value(1) == QStringLiteral("--open")) return openURL(arguments.value(2));
    TestLaunchServices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LaunchServices.moc"
