// What the program itself prints when it starts, seen from outside: a real start of it whose
// instance lock this test holds, so that the start ends at a moment the test controls, saying
// who holds the lock. Qt's and the web engine's own start-up notes stay off the terminal unless
// QUORVEL_VERBOSE=1.

#include "LaunchServices.h"
#include "NSBundle.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProgramStart : public QObject {
    Q_OBJECT

private slots:
    void aStartWhileAnotherHoldsTheLock_data() {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("plain") << false;
        QTest::newRow("QUORVEL_VERBOSE=1") << true;
    }

    void aStartWhileAnotherHoldsTheLock() {
        QFETCH(bool, verbose);
        QTemporaryDir temporary;
        QTemporaryDir data;
        // No XDG_RUNTIME_DIR, as in a container or after su: Qt has a note to print about it.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        qputenv("QUORVEL_DATA_DIR", QFile::encodeName(data.path()));
        QLockFile lock(LaunchServices::instanceLockPath());
        QVERIFY(lock.tryLock(0));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_LOGGING_RULES", "QTWEBENGINE_CHROMIUM_FLAGS", "QUORVEL_VERBOSE"})
            environment.remove(QString::fromLatin1(name));
        if (verbose) environment.insert(QStringLiteral("QUORVEL_VERBOSE"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUORVEL_EXECUTABLE), QStringList());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString printed = QString::fromLocal8Bit(program.readAllStandardError());
        const QString diagnosis =
            QStringLiteral("Another start of the application (process %1) has held %2 for more than %3 seconds")
                .arg(QCoreApplication::applicationPid())
                .arg(LaunchServices::instanceLockPath())
                .arg(LaunchServices::kLockWaitMs / 1000);
        QVERIFY2(printed.contains(diagnosis), qPrintable(printed));
        if (verbose) {
            QVERIFY2(printed.contains(QStringLiteral("XDG_RUNTIME_DIR not set")), qPrintable(printed));
        } else {
            QCOMPARE(printed.trimmed(), diagnosis + QStringLiteral("; end it if it hangs"));
        }
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_ProgramStart.moc"
