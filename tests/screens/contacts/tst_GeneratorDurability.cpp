// A generator run of 500 contacts in another process, killed with SIGKILL part way: every
// contact that was saved before the kill is there and whole, the file is intact, and the next
// run works.

#include "ABAuthorization.h"
#include "AddressBook.h"
#include "AddressBookPermission.h"
#include "DataFolder.h"
#include "RawDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <thread>

class GeneratorDurabilityTest : public QObject {
    Q_OBJECT

private slots:
    void killedRunLosesNoSavedContact_data() {
        QTest::addColumn<int>("killAt");
        QTest::newRow("after the first") << 1;
        QTest::newRow("early") << 60;
        QTest::newRow("further on") << 180;
    }
    void killedRunLosesNoSavedContact() {
        QFETCH(int, killAt);
        DataFolder folder;
        setOurStatus(kABAuthorizationStatusAuthorized);

        QVERIFY(ABAddressBookCreate());  // the file and its tables, so that the watcher can read from the start
        auto watcher = std::make_unique<RawDatabase>(addressBookFile());
        QVERIFY(watcher->isOpen());

        QProcess run;
        run.start(QStringLiteral(GENERATOR_RUN), {"killed"});
        QVERIFY(run.waitForStarted());
        // Saved means committed: what another connection sees has been saved.
        qint64 seen = 0;
        QElapsedTimer timer;
        timer.start();
        while (seen < killAt && run.state() == QProcess::Running && timer.elapsed() < 60000) {
            seen = std::max(seen, watcher->count("SELECT count(*) FROM person"));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        run.waitForFinished();
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QVERIFY2(seen >= killAt, qPrintable(QString::number(seen)));
        watcher.reset();

        {
            RawDatabase raw(addressBookFile());
            QCOMPARE(raw.rows("PRAGMA integrity_check").front().value(0), QStringLiteral("ok"));
            const auto people = raw.rows(
                "SELECT first, last, organization, json_array_length(phones), phones ->> '$[0].value', "
                "phones ->> '$[0].label' FROM person ORDER BY id");
            QVERIFY(qint64(people.size()) >= seen);
            QVERIFY2(people.size() < 500, "the run ended before it could be killed");
            const QRegularExpression name(QStringLiteral("^killed-[0-9]{8}-([0-9]+)$"));
            const QRegularExpression phone(QStringLiteral("^[0-9]{11}$"));
            for (int n = 0; n < int(people.size()); ++n) {
                const auto& person = people[n];
                const auto match = name.match(person.value(0));
                QVERIFY2(match.hasMatch(), qPrintable(person.value(0)));
                QCOMPARE(match.captured(1).toInt(), n);  // the first m contacts of the run, none missing
                QVERIFY(person.value(1).isNull() && person.value(2).isNull());
                QCOMPARE(person.value(3), QStringLiteral("1"));
                QVERIFY2(phone.match(person.value(4)).hasMatch(), qPrintable(person.value(4)));
                QCOMPARE(person.value(5), QStringLiteral("_$!<Mobile>!$_"));
            }
        }

        QProcess next;
        next.start(QStringLiteral(GENERATOR_RUN), {"next"});
        QVERIFY(next.waitForFinished(120000));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        RawDatabase raw(addressBookFile());
        QCOMPARE(raw.count("SELECT count(*) FROM person WHERE first LIKE 'next-%'"), 500);
        QCOMPARE(raw.rows("PRAGMA integrity_check").front().value(0), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(GeneratorDurabilityTest)
#include "tst_GeneratorDurability.moc"
