// The secret-store layer against a real Secret Service (GNOME Keyring on a private D-Bus bus,
// started by scripts/secret-store-session.sh), and against no secret store at all.

#include "DataFolder.h"
#include "Keychain.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstdio>

namespace {

const QString kChildMode = QStringLiteral("--keychain-child");

// In a child process without a secret store: write, read and delete, and print the statuses.
int runChild() {
    auto service = NSStr(QStringLiteral("quorvel.test"));
    auto account = NSStr(QStringLiteral("child"));
    QElapsedTimer clock;
    clock.start();
    const auto write = Keychain::setPassword(service, account, NSStr(QStringLiteral("secret")));
    Ref<NSString> out;
    const auto read = Keychain::passwordForService(service, account, &out);
    const auto erase = Keychain::deletePassword(service, account);
    std::printf("%d %d %d %d\n", int(write), int(read), int(erase), out ? 1 : 0);
    std::printf("elapsed %lld\n", static_cast<long long>(clock.elapsed()));
    return 0;
}

}  // namespace

class KeychainTest : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    Ref<NSString> service_ =
        NSStr(QStringLiteral("quorvel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces));

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "run through scripts/secret-store-session.sh (ctest does)");
    }

    void storesReadsReplacesAndDeletes() {
        auto account = NSStr(QStringLiteral("alice"));
        Ref<NSString> out;
        QCOMPARE(Keychain::passwordForService(service_, account, &out), KeychainStatus::ItemNotFound);
        QVERIFY(!out);

        const QString secret = QString::fromUtf8("pä ss\n密码 🙂");
        QCOMPARE(Keychain::setPassword(service_, account, NSStr(secret)), KeychainStatus::Success);
        QCOMPARE(Keychain::passwordForService(service_, account, &out), KeychainStatus::Success);
        QVERIFY(out);
        QCOMPARE(out->qString(), secret);

        QCOMPARE(Keychain::setPassword(service_, account, NSStr(QStringLiteral("second"))), KeychainStatus::Success);
        QCOMPARE(Keychain::passwordForService(service_, account, &out), KeychainStatus::Success);
        QCOMPARE(out->qString(), QStringLiteral("second"));

        // Another account of the same service is another item.
        Ref<NSString> other;
        QCOMPARE(Keychain::passwordForService(service_, NSStr(QStringLiteral("bob")), &other),
                 KeychainStatus::ItemNotFound);

        QCOMPARE(Keychain::deletePassword(service_, account), KeychainStatus::Success);
        QCOMPARE(Keychain::passwordForService(service_, account, &out), KeychainStatus::ItemNotFound);
        QCOMPARE(Keychain::deletePassword(service_, account), KeychainStatus::Success);
    }

    void emptyPasswordIsAPassword() {
        auto account = NSStr(QStringLiteral("empty"));
        QCOMPARE(Keychain::setPassword(service_, account, NSStr(QString())), KeychainStatus::Success);
        Ref<NSString> out;
        QCOMPARE(Keychain::passwordForService(service_, account, &out), KeychainStatus::Success);
        QVERIFY(out);
        QCOMPARE(out->qString(), QString());
        QCOMPARE(Keychain::deletePassword(service_, account), KeychainStatus::Success);
    }

    void withoutASecretStoreNothingIsStored() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quorvel-bus"));
        env.remove(QStringLiteral("DISPLAY"));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {kChildMode});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        const QByteArray unavailable = QByteArray::number(int(KeychainStatus::Unavailable));
        QCOMPARE(lines.value(0), unavailable + ' ' + unavailable + ' ' + unavailable + " 0");
        // It says so at once rather than after the waiting limit.
        QVERIFY2(lines.value(1).mid(8).toInt() < 4000, lines.value(1).constData());
        // Nothing went to a plain file instead (the library's own fallback would write one).
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("secret"), qPrintable(file.fileName()));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == kChildMode) return runChild();
    KeychainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Keychain.moc"
