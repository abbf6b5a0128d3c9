// A writer process killed with SIGKILL in the middle of a 500-contact run: every contact it
// had saved is there and whole, the file is intact, and the next run works.

#include "ABAuthorization.h"
#include "AddressBookTestSupport.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

int runUntilKilled(const QString& prefix, int killAfter) {
    QProcess writer;
    writer.start(QStringLiteral(ADDRESSBOOK_WRITER), {"500", prefix});
    if (!writer.waitForStarted()) return -1;
    int reported = 0;
    QByteArray pending;
    while (reported < killAfter && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(10000);
        pending += writer.readAllStandardOutput();
        reported += static_cast<int>(pending.count('\n'));
        pending = pending.mid(pending.lastIndexOf('\n') + 1);
    }
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished();
    // Lines still in the pipe were saves that finished before the kill, too.
    reported += static_cast<int>((pending + writer.readAllStandardOutput()).count('\n'));
    return reported;
}

}  // namespace

class AddressBookDurabilityTest : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLosesNoSavedContact_data() {
        QTest::addColumn<int>("killAfter");
        QTest::newRow("after the first") << 1;
        QTest::newRow("early") << 100;
        QTest::newRow("half way") << 250;
    }
    void killedWriterLosesNoSavedContact() {
        QFETCH(int, killAfter);
        DataFolder folder;
        QVERIFY(ABAuthorization::setStatusForApplication(ABAuthorization::currentApplicationIdentifier(),
                                                         kABAuthorizationStatusAuthorized, nullptr));

        const int reported = runUntilKilled("killed", killAfter);
        QVERIFY2(reported >= killAfter, qPrintable(QString::number(reported)));
        QVERIFY2(reported < 500, "the writer finished before it could be killed");

        {
            RawDatabase raw(addressBookFile());
            QVERIFY(raw.isOpen());
            QCOMPARE(raw.rows("PRAGMA integrity_check").front().value(0), QStringLiteral("ok"));
            // Saves are sequential: what survived is exactly the first m contacts, each whole.
            const auto people = raw.rows(
                "SELECT first, json_array_length(phones), phones ->> '$[0].value', phones ->> '$[0].label' "
                "FROM person ORDER BY id");
            QVERIFY(int(people.size()) >= reported);
            for (int n = 0; n < int(people.size()); ++n) {
                QCOMPARE(people[n].value(0), QStringLiteral("killed-%1").arg(n));
                QCOMPARE(people[n].value(1), QStringLiteral("1"));
                QCOMPARE(people[n].value(2), QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')));
                QCOMPARE(people[n].value(3), QStringLiteral("_$!<Mobile>!$_"));
            }
        }

        QProcess next;
        next.start(QStringLiteral(ADDRESSBOOK_WRITER), {"500", "next"});
        QVERIFY(next.waitForFinished(120000));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        RawDatabase raw(addressBookFile());
        QCOMPARE(raw.count("SELECT count(*) FROM person WHERE first LIKE 'next-%'"), 500);
        QCOMPARE(raw.rows("PRAGMA integrity_check").front().value(0), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(AddressBookDurabilityTest)
#include "tst_AddressBookDurability.moc"
