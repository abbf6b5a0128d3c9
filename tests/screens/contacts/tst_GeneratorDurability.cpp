// Generator runs in another process that end badly: killed with SIGKILL part way, on a disk
// that fills up, in a data folder that cannot be written. Every contact saved before the end
// is there and whole, the file is intact, the screen told the truth, and the next run works.

#include "ABAuthorization.h"
#include "AddressBook.h"
#include "AddressBookPermission.h"
#include "DataFolder.h"
#include "RawDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

// The contacts of run PREFIX in the book: each must be the run's n-th, whole, none missing.
void expectWholeRun(const QString& file, const QString& prefix, int count) {
    RawDatabase raw(file);
    QCOMPARE(raw.rows("PRAGMA integrity_check").front().value(0), QStringLiteral("ok"));
    const auto people = raw.rows(
        "SELECT first, last, organization, json_array_length(phones), phones ->> '$[0].value', "
        "phones ->> '$[0].label' FROM person WHERE first LIKE ?1 || '-%' ORDER BY id",
        {prefix});
    QCOMPARE(int(people.size()), count);
    const QRegularExpression name(QStringLiteral("^%1-[0-9]{8}-([0-9]+)$").arg(prefix));
    const QRegularExpression phone(QStringLiteral("^[0-9]{11}$"));
    for (int n = 0; n < int(people.size()); ++n) {
        const auto& person = people[n];
        const auto match = name.match(person.value(0));
        QVERIFY2(match.hasMatch(), qPrintable(person.value(0)));
        QCOMPARE(match.captured(1).toInt(), n);
        QVERIFY(person.value(1).isNull() && person.value(2).isNull());
        QCOMPARE(person.value(3), QStringLiteral("1"));
        QVERIFY2(phone.match(person.value(4)).hasMatch(), qPrintable(person.value(4)));
        QCOMPARE(person.value(5), QStringLiteral("_$!<Mobile>!$_"));
    }
}

struct Outcome {
    int exitCode = -1;
    QString said;  // "success 写入完成" or "error …"
};

Outcome runGenerator(const QString& program, const QStringList& arguments) {
    QProcess run;
    run.start(program, arguments);
    Outcome outcome;
    if (!run.waitForFinished(120000)) return outcome;
    outcome.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    outcome.said = lines.isEmpty() ? QString() : lines.back();
    if (outcome.exitCode == -1 || outcome.said.isEmpty()) qWarning("%s", run.readAllStandardError().constData());
    return outcome;
}

// Runs the generator in a mount namespace of its own, where the data folder is a small tmpfs
// (a disk that fills up) or a read-only one, with the files of from copied in first; what the
// run leaves is copied out to from again. Empty when this machine allows no such namespace.
std::optional<Outcome> runOnOwnMount(const QString& mountOptions, bool readOnly, const QString& from,
                                     const QString& prefix) {
    static const bool allowed =
        QProcess::execute(QStringLiteral("unshare"), {"-rm", "sh", "-c", "mount -t tmpfs tmpfs /mnt"}) == 0;
    if (!allowed) return std::nullopt;
    QTemporaryDir mountPoint;
    const QString script = QStringLiteral(
                               "mount -t tmpfs -o %1 tmpfs \"$1\" && cp -a \"$2\"/. \"$1\"/ || exit 90\n"
                               "%2"
                               "QUORVEL_DATA_DIR=\"$1\" \"$3\" \"$4\"; rc=$?\n"
                               "cp -a \"$1\"/. \"$2\"/ || exit 91\n"
                               "exit $rc\n")
                               .arg(mountOptions, readOnly ? "mount -o remount,ro \"$1\" || exit 92\n" : "");
    return runGenerator(QStringLiteral("unshare"), {"-rm", "sh", "-c", script, "sh", mountPoint.path(), from,
                                                    QStringLiteral(GENERATOR_RUN), prefix});
}

}  // namespace

class GeneratorDurabilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DataFolder> folder_;

private slots:
    void init() {
        folder_ = std::make_unique<DataFolder>();
        setOurStatus(kABAuthorizationStatusAuthorized);
        QVERIFY(ABAddressBookCreate());  // the file and its tables: every commit of a run is then one contact
    }
    void cleanup() { folder_.reset(); }

    void killedRunLosesNoSavedContact_data() {
        QTest::addColumn<int>("killAt");
        QTest::newRow("after the first") << 1;
        QTest::newRow("early") << 60;
        QTest::newRow("further on") << 180;
    }
    void killedRunLosesNoSavedContact() {
        QFETCH(int, killAt);
        QProcess run;
        run.start(QStringLiteral(GENERATOR_RUN), {"killed", QString::number(killAt)});
        // The run stops itself right after its killAt-th save and says so: the kill lands there.
        QVERIFY(run.waitForReadyRead(120000));
        QCOMPARE(run.readLine().trimmed(), QStringLiteral("saved %1").arg(killAt).toUtf8());
        ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);

        expectWholeRun(addressBookFile(), "killed", killAt);

        const Outcome next = runGenerator(QStringLiteral(GENERATOR_RUN), {"next"});
        QCOMPARE(next.said, QStringLiteral("success 写入完成"));
        QCOMPARE(next.exitCode, 0);
        expectWholeRun(addressBookFile(), "next", 500);
        expectWholeRun(addressBookFile(), "killed", killAt);
    }

    void fullDiskStopsTheRunAndTellsHowFar() {
        const auto full = runOnOwnMount(QStringLiteral("size=256k"), false, folder_->path(), "full");
        if (!full) QSKIP("this machine allows no mount namespace for a small filesystem (unshare -rm)");
        const QRegularExpression told(QStringLiteral("^error 写入失败:已写入([0-9]+)/500个,磁盘已满$"));
        const auto match = told.match(full->said);
        QVERIFY2(match.hasMatch(), qPrintable(full->said));
        QCOMPARE(full->exitCode, 1);
        const int written = match.captured(1).toInt();
        QVERIFY2(written > 0 && written < 500, qPrintable(full->said));
        expectWholeRun(addressBookFile(), "full", written);

        // Room again: the next run works, and the earlier contacts stay as they were.
        const Outcome next = runGenerator(QStringLiteral(GENERATOR_RUN), {"next"});
        QCOMPARE(next.said, QStringLiteral("success 写入完成"));
        expectWholeRun(addressBookFile(), "next", 500);
        expectWholeRun(addressBookFile(), "full", written);
    }

    void readOnlyFolderIsTold() {
        // Root writes through file modes, so the folder is made read-only as a mount instead.
        const auto readOnly = runOnOwnMount(QStringLiteral("size=16m"), true, folder_->path(), "ro");
        if (!readOnly) QSKIP("this machine allows no mount namespace for a read-only folder (unshare -rm)");
        QVERIFY2(readOnly->said.startsWith(QStringLiteral("error 写入失败:已写入0/500个,通讯录文件不可写:")),
                 qPrintable(readOnly->said));
        QCOMPARE(readOnly->exitCode, 1);
        expectWholeRun(addressBookFile(), "ro", 0);
    }
};

QTEST_GUILESS_MAIN(GeneratorDurabilityTest)
#include "tst_GeneratorDurability.moc"
