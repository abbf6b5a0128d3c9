// The address book on a real SQLite file in a private data folder: what it stores, how a
// save commits, how the permission governs access and what it does with damage and locks.

#include "ABAuthorization.h"
#include "AddressBook.h"
#include "AddressBookPermission.h"
#include "DataFolder.h"
#include "NSNumber.h"
#include "RawDatabase.h"

#include <QProcess>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The platform's documented text of the mobile label.
const QString kMobileLabelText = QStringLiteral("_$!<Mobile>!$_");

ABRecordRef person(const QString& first, const QString& phone = {}) {
    ABRecordRef record = ABPersonCreate();
    ABRecordSetValue(record, kABPersonFirstNameProperty, NSStr(first), nullptr);
    if (!phone.isEmpty()) {
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, NSStr(phone), kABPersonPhoneMobileLabel, nullptr);
        ABRecordSetValue(record, kABPersonPhoneProperty, phones, nullptr);
    }
    return record;
}

bool saveNew(const std::vector<ABRecordRef>& people) {
    ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
    if (!book) return false;
    for (const auto& p : people) ABAddressBookAddRecord(book, p, nullptr);
    return ABAddressBookSave(book, nullptr);
}

QString firstName(const id& record) {
    return describe(ABRecordCopyValue(std::static_pointer_cast<ABRecord>(record), kABPersonFirstNameProperty));
}

QStringList firstNames(const CFArrayRef& people) {
    QStringList names;
    if (people)
        for (const auto& p : *people) names << firstName(p);
    return names;
}

QStringList storedFirstNames() {
    RawDatabase raw(addressBookFile());
    QStringList names;
    for (const auto& row : raw.rows("SELECT first FROM person ORDER BY id")) names << row.value(0);
    return names;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A sound address book of a few thousand people written by SQLite alone, then cut in half.
QByteArray validBookCutInHalf() {
    const QString source = addressBookFile() + ".source";
    sqlite3* db = nullptr;
    sqlite3_open(source.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE person(id INTEGER PRIMARY KEY, uid INTEGER, first TEXT, last TEXT, organization TEXT,"
                 " phones TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                 " INSERT INTO person(uid, first) SELECT i, 'Person-' || i FROM n;"
                 "PRAGMA user_version = 1;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QByteArray bytes = readFile(source);
    QFile::remove(source);
    bytes.truncate(bytes.size() / 2);
    return bytes;
}

// A store error whose underlying SQLite code and file say what was met.
void expectStoreError(const CFErrorRef& error, NSInteger code, const QString& file) {
    QVERIFY(error);
    QCOMPARE(error->domain(), ABAddressBookErrorDomain);
    QCOMPARE(error->code(), kABOperationNotPermittedByStoreError);
    const auto underlying = as<NSError>(error->userInfo()->objectForKey(NSUnderlyingErrorKey));
    QVERIFY(underlying);
    QCOMPARE(underlying->domain(), NSSQLiteErrorDomain);
    QCOMPARE(underlying->code(), code);
    QCOMPARE(describe(error->userInfo()->objectForKey(NSFilePathErrorKey)), file);
    QVERIFY(!error->localizedDescription().isEmpty());
}

}  // namespace

class AddressBookTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        folder_ = std::make_unique<DataFolder>();
        setOurStatus(kABAuthorizationStatusAuthorized);
    }
    void cleanup() { folder_.reset(); }

    void valuesAreStoredVerbatim_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\"");
        QTest::newRow("like wildcards") << QStringLiteral("50%_off");
        QTest::newRow("sql text") << QStringLiteral("x'); DROP TABLE person; --");
        QTest::newRow("blanks around") << QStringLiteral("  ab  ");
        QTest::newRow("chinese and emoji") << QStringLiteral("张三😀");
        QTest::newRow("empty") << QString("");
        QTest::newRow("long") << QString(300, QLatin1Char('a'));
        QTest::newRow("chinese after ascii") << QStringLiteral("Qox-0102-张");
    }
    void valuesAreStoredVerbatim() {
        QFETCH(QString, name);
        QVERIFY(saveNew({person(name, "13800001111")}));

        RawDatabase raw(addressBookFile());
        const auto rows =
            raw.rows("SELECT p.first, j.value ->> 'label', j.value ->> 'value' FROM person p, json_each(p.phones) j");
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].value(0), name);
        QVERIFY(!rows[0].value(0).isNull());
        QCOMPARE(rows[0].value(1), kMobileLabelText);
        QCOMPARE(rows[0].value(2), QStringLiteral("13800001111"));

        ABAddressBookRef book = ABAddressBookCreate();
        CFArrayRef people = ABAddressBookCopyArrayOfAllPeople(book);
        QCOMPARE(firstNames(people), QStringList{name});
        auto phones = as<ABMultiValue>(
            ABRecordCopyValue(std::static_pointer_cast<ABRecord>(people->firstObject()), kABPersonPhoneProperty));
        QCOMPARE(ABMultiValueGetCount(phones), CFIndex(1));
        QCOMPARE(describe(ABMultiValueCopyValueAtIndex(phones, 0)), QStringLiteral("13800001111"));
        QCOMPARE(describe(ABMultiValueCopyLabelAtIndex(phones, 0)), kMobileLabelText);
    }

    void phoneTextsSurviveTheRoundTrip() {
        const QString number = QStringLiteral("12\"3\\4\n5\t号");
        const QString label = QStringLiteral("a \"b\" \\ c");
        ABRecordRef record = person("P");
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, NSStr(number), NSStr(label), nullptr);
        ABMultiValueAddValueAndLabel(phones, NSStr("2"), nullptr, nullptr);
        ABRecordSetValue(record, kABPersonPhoneProperty, phones, nullptr);
        QVERIFY(saveNew({record}));

        RawDatabase raw(addressBookFile());
        const auto rows = raw.rows("SELECT j.value ->> 'value', j.value ->> 'label' FROM person, json_each(phones) j");
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0], (QStringList{number, label}));
        QVERIFY(rows[1].value(1).isNull());
        // The stored text itself, as other readers of the file find it.
        const QString storedText = QStringLiteral(
            "[{\"identifier\":0,\"label\":\"a \\\"b\\\" \\\\ c\",\"value\":\"12\\\"3\\\\4\\u000a5\\u0009号\"},"
            "{\"identifier\":1,\"label\":null,\"value\":\"2\"}]");
        QCOMPARE(raw.rows("SELECT phones FROM person").front().value(0), storedText);

        auto stored =
            std::static_pointer_cast<ABRecord>(ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate())->firstObject());
        auto read = as<ABMultiValue>(ABRecordCopyValue(stored, kABPersonPhoneProperty));
        QCOMPARE(ABMultiValueGetCount(read), CFIndex(2));
        QCOMPARE(describe(ABMultiValueCopyValueAtIndex(read, 0)), number);
        QCOMPARE(describe(ABMultiValueCopyLabelAtIndex(read, 0)), label);
        QVERIFY(!ABMultiValueCopyLabelAtIndex(read, 1));
    }

    void personWithoutFirstNameKeepsOtherValues() {
        ABRecordRef company = ABPersonCreate();
        QVERIFY(ABRecordSetValue(company, kABPersonOrganizationProperty, NSStr("Acme"), nullptr));
        ABRecordRef family = ABPersonCreate();
        QVERIFY(ABRecordSetValue(family, kABPersonLastNameProperty, NSStr("Wang"), nullptr));
        QVERIFY(saveNew({company, family}));

        RawDatabase raw(addressBookFile());
        const auto rows = raw.rows("SELECT first, last, organization FROM person ORDER BY id");
        QCOMPARE(rows.size(), std::size_t(2));
        QVERIFY(rows[0].value(0).isNull());
        QCOMPARE(rows[0].value(2), QStringLiteral("Acme"));
        QCOMPARE(rows[1].value(1), QStringLiteral("Wang"));

        CFArrayRef people = ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate());
        QCOMPARE(people->count(), NSUInteger(2));
        QVERIFY(!ABRecordCopyValue(std::static_pointer_cast<ABRecord>(people->objectAtIndex(0)),
                                   kABPersonFirstNameProperty));
    }

    // The person keeps the text it was given: a mutable string changed afterwards changes nothing.
    void valueSetFromMutableStringStaysAsSet() {
        auto name = NSMutableString::stringWithString(QStringLiteral("Before"));
        ABRecordRef record = ABPersonCreate();
        QVERIFY(ABRecordSetValue(record, kABPersonFirstNameProperty, name, nullptr));
        name->setString(QStringLiteral("After"));
        QCOMPARE(describe(ABRecordCopyValue(record, kABPersonFirstNameProperty)), QStringLiteral("Before"));
        QVERIFY(saveNew({record}));
        QCOMPARE(storedFirstNames(), QStringList{"Before"});
    }

    void wrongValuesAreRefused() {
        ABRecordRef record = ABPersonCreate();
        CFErrorRef error;
        QVERIFY(!ABRecordSetValue(record, kABPersonFirstNameProperty, nullptr, &error));
        QVERIFY(error);
        error.reset();
        QVERIFY(!ABRecordSetValue(record, kABPersonPhoneProperty, NSStr("138"), &error));
        QVERIFY(error);
        QVERIFY(!ABRecordSetValue(record, 9999, NSStr("x"), nullptr));
        QVERIFY(!ABMultiValueCreateMutable(kABStringPropertyType));
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        QVERIFY(!ABMultiValueAddValueAndLabel(phones, NSNumber::numberWithInt(5), kABPersonPhoneMobileLabel, nullptr));
        QCOMPARE(ABMultiValueGetCount(phones), CFIndex(0));
        QVERIFY(!ABMultiValueCopyValueAtIndex(phones, 0));
        // A multi-value changed after it was set does not change the person.
        QVERIFY(ABMultiValueAddValueAndLabel(phones, NSStr("1"), kABPersonPhoneMobileLabel, nullptr));
        QVERIFY(ABRecordSetValue(record, kABPersonPhoneProperty, phones, nullptr));
        QVERIFY(ABMultiValueAddValueAndLabel(phones, NSStr("2"), nullptr, nullptr));
        QCOMPARE(ABMultiValueGetCount(as<ABMultiValue>(ABRecordCopyValue(record, kABPersonPhoneProperty))), CFIndex(1));
        // Nil everywhere is an error or nothing, never a crash.
        QVERIFY(!ABAddressBookAddRecord(nullptr, record, nullptr));
        QVERIFY(!ABAddressBookSave(nullptr, nullptr));
        QVERIFY(!ABAddressBookCopyArrayOfAllPeople(nullptr));
        QVERIFY(!ABRecordCopyValue(nullptr, kABPersonFirstNameProperty));
        CFRelease(record);
        QVERIFY(!record);
    }

    void saveWritesAllOrNothing() {
        QVERIFY(saveNew({person("A", "1"), person("B", "2")}));
        ABAddressBookRef book = ABAddressBookCreate();
        CFArrayRef stored = ABAddressBookCopyArrayOfAllPeople(book);
        QVERIFY(ABAddressBookRemoveRecord(book, std::static_pointer_cast<ABRecord>(stored->objectAtIndex(0)), nullptr));
        for (const char* name : {"C", "D", "E"}) QVERIFY(ABAddressBookAddRecord(book, person(name, "3"), nullptr));

        RawDatabase raw(addressBookFile());
        QVERIFY(
            raw.exec("CREATE TRIGGER poison BEFORE INSERT ON person WHEN new.first = 'E' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        CFErrorRef error;
        QVERIFY(!ABAddressBookSave(book, &error));
        QVERIFY(error);
        QCOMPARE(error->domain(), ABAddressBookErrorDomain);
        QCOMPARE(storedFirstNames(), (QStringList{"A", "B"}));
        QCOMPARE(raw.count("SELECT count(*) FROM person p, json_each(p.phones)"), 2);

        // The changes stayed pending: once the obstacle is gone the same save goes through.
        QVERIFY(raw.exec("DROP TRIGGER poison"));
        QVERIFY(ABAddressBookSave(book, nullptr));
        QCOMPARE(storedFirstNames(), (QStringList{"B", "C", "D", "E"}));
        QCOMPARE(raw.count("SELECT count(*) FROM person p, json_each(p.phones)"), 4);
        QCOMPARE(raw.rows("PRAGMA integrity_check").front().value(0), QStringLiteral("ok"));
    }

    // Removals by the hundred, as a deletion by prefix makes them: each stored person marked is
    // removed unless the row under its id now holds somebody else (here rewritten behind the
    // handle's back), and a save that fails anywhere removes nobody.
    void manyRemovalsInOneSave_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("replaced");
        QTest::addColumn<int>("refused");
        QTest::newRow("all") << 600 << QList<int>{} << 0;
        QTest::newRow("some rows replaced") << 600 << QList<int>{1, 7, 300, 599, 600} << 0;
        QTest::newRow("refused in the middle") << 600 << QList<int>{} << 400;
        QTest::newRow("refused at the end") << 600 << QList<int>{} << 600;
    }
    void manyRemovalsInOneSave() {
        QFETCH(int, count);
        QFETCH(QList<int>, replaced);
        QFETCH(int, refused);
        std::vector<ABRecordRef> many;
        for (int n = 1; n <= count; ++n) many.push_back(person(QStringLiteral("P%1").arg(n)));
        QVERIFY(saveNew(many));
        ABAddressBookRef book = ABAddressBookCreate();
        CFArrayRef stored = ABAddressBookCopyArrayOfAllPeople(book);
        QCOMPARE(int(stored->count()), count);
        for (const auto& item : *stored)
            QVERIFY(ABAddressBookRemoveRecord(book, std::static_pointer_cast<ABRecord>(item), nullptr));

        RawDatabase raw(addressBookFile());
        QStringList kept;
        for (int id : replaced) {
            QVERIFY(raw.exec(
                QStringLiteral("UPDATE person SET uid = uid + 1, first = 'Newcomer' || id WHERE id = %1").arg(id)));
            kept << QStringLiteral("Newcomer%1").arg(id);
        }
        if (refused) {
            QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON person WHEN old.id = %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(refused)));
            QVERIFY(!ABAddressBookSave(book, nullptr));
            QCOMPARE(raw.count("SELECT count(*) FROM person"), count);
            QCOMPARE(std::static_pointer_cast<ABRecord>(stored->lastObject())->recordID(), ABRecordID(count));
            QVERIFY(raw.exec("DROP TRIGGER keep"));
        }
        QVERIFY(ABAddressBookSave(book, nullptr));
        QCOMPARE(storedFirstNames(), kept);
        for (const auto& item : *stored)
            QCOMPARE(std::static_pointer_cast<ABRecord>(item)->recordID(), kABRecordInvalidID);
    }

    void pendingChangesBelongToTheirHandle() {
        ABAddressBookRef first = ABAddressBookCreate();
        ABAddressBookRef second = ABAddressBookCreate();
        ABRecordRef x = person("X", "1");
        QVERIFY(ABAddressBookAddRecord(first, x, nullptr));
        QVERIFY(ABAddressBookAddRecord(first, x, nullptr));
        QCOMPARE(firstNames(ABAddressBookCopyArrayOfAllPeople(first)), QStringList{"X"});
        QCOMPARE(firstNames(ABAddressBookCopyArrayOfAllPeople(second)), QStringList{});
        QCOMPARE(x->recordID(), kABRecordInvalidID);

        CFErrorRef error;
        QVERIFY(!ABAddressBookRemoveRecord(second, person("never added"), &error));
        QVERIFY(error);

        QVERIFY(ABAddressBookSave(first, nullptr));
        QVERIFY(x->recordID() != kABRecordInvalidID);
        QCOMPARE(storedFirstNames(), QStringList{"X"});  // added twice, written once
        QVERIFY(ABAddressBookSave(first, nullptr));      // nothing pending any more
        QCOMPARE(storedFirstNames(), QStringList{"X"});

        // Removing a pending addition cancels it.
        ABRecordRef y = person("Y");
        QVERIFY(ABAddressBookAddRecord(second, y, nullptr));
        QVERIFY(ABAddressBookRemoveRecord(second, y, nullptr));
        CFArrayRef seen = ABAddressBookCopyArrayOfAllPeople(second);
        QCOMPARE(firstNames(seen), QStringList{"X"});  // the other handle's save is visible
        QVERIFY(ABAddressBookRemoveRecord(second, std::static_pointer_cast<ABRecord>(seen->firstObject()), nullptr));
        QCOMPARE(firstNames(ABAddressBookCopyArrayOfAllPeople(second)), QStringList{});
        QCOMPARE(storedFirstNames(), QStringList{"X"});
        QVERIFY(ABAddressBookSave(second, nullptr));
        QCOMPARE(storedFirstNames(), QStringList{});
    }

    void changedStoredPersonIsSaved() {
        QVERIFY(saveNew({person("Old", "111")}));
        ABAddressBookRef book = ABAddressBookCreate();
        auto stored = std::static_pointer_cast<ABRecord>(ABAddressBookCopyArrayOfAllPeople(book)->firstObject());
        QVERIFY(ABRecordSetValue(stored, kABPersonLastNameProperty, NSStr("Li"), nullptr));
        QVERIFY(ABAddressBookSave(book, nullptr));
        RawDatabase raw(addressBookFile());
        QCOMPARE(raw.rows("SELECT first, last FROM person").front(), (QStringList{"Old", "Li"}));
        QCOMPARE(raw.rows("SELECT phones ->> '$[0].value' FROM person").front().value(0), QStringLiteral("111"));

        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, NSStr("222"), kABPersonPhoneMobileLabel, nullptr);
        ABMultiValueAddValueAndLabel(phones, NSStr("333"), nullptr, nullptr);
        QVERIFY(ABRecordSetValue(stored, kABPersonPhoneProperty, phones, nullptr));
        QVERIFY(ABAddressBookSave(book, nullptr));
        const auto values =
            raw.rows("SELECT j.value ->> 'value', j.value ->> 'label' FROM person, json_each(phones) j");
        QCOMPARE(values.size(), std::size_t(2));
        QCOMPARE(values[0], (QStringList{"222", kMobileLabelText}));
        QVERIFY(values[1].value(1).isNull());
    }

    void staleRecordNeverRemovesSomebodyElse() {
        QVERIFY(saveNew({person("Keep"), person("Gone")}));
        ABAddressBookRef holder = ABAddressBookCreate();
        auto stale = std::static_pointer_cast<ABRecord>(ABAddressBookCopyArrayOfAllPeople(holder)->lastObject());
        QCOMPARE(firstName(stale), QStringLiteral("Gone"));

        ABAddressBookRef other = ABAddressBookCreate();
        ABAddressBookRemoveRecord(
            other, std::static_pointer_cast<ABRecord>(ABAddressBookCopyArrayOfAllPeople(other)->lastObject()), nullptr);
        QVERIFY(ABAddressBookSave(other, nullptr));
        QVERIFY(saveNew({person("Newcomer")}));

        QVERIFY(ABAddressBookRemoveRecord(holder, stale, nullptr));
        QVERIFY(ABAddressBookSave(holder, nullptr));
        QCOMPARE(storedFirstNames(), (QStringList{"Keep", "Newcomer"}));
    }

    void savesWaitForAnotherWriter() {
        QVERIFY(saveNew({person("first")}));
        std::atomic<bool> holding{false};
        std::thread writer([&] {
            RawDatabase raw(addressBookFile());
            raw.exec("BEGIN IMMEDIATE");
            raw.exec("INSERT INTO person(first) VALUES('from elsewhere')");
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            raw.exec("COMMIT");
        });
        while (!holding) std::this_thread::yield();
        const bool saved = saveNew({person("waited")});
        writer.join();
        // Saved after the other writer's commit: it waited for the lock instead of giving up.
        QVERIFY(saved);
        QCOMPARE(storedFirstNames(), (QStringList{"first", "from elsewhere", "waited"}));
    }

    void replacedFileIsOpenedAfresh() {
        QVERIFY(saveNew({person("before")}));
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(addressBookFile() + suffix);
        QVERIFY(saveNew({person("after")}));
        QCOMPARE(storedFirstNames(), QStringList{"after"});
    }

    void damagedFileIsRefusedUntouched_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<NSInteger>("code");
        QTest::newRow("random bytes") << "random" << kABSQLiteNotADatabaseError;
        QTest::newRow("shorter than a header") << "short" << kABSQLiteNotADatabaseError;
        QTest::newRow("cut in half") << "half" << kABSQLiteCorruptError;
    }
    void damagedFileIsRefusedUntouched() {
        QFETCH(QString, damage);
        QFETCH(NSInteger, code);
        const QByteArray bytes = damage == "random"  ? QByteArray(8192, 'x')
                                 : damage == "short" ? QByteArray("SQLite format 3")
                                                     : validBookCutInHalf();
        writeFile(addressBookFile(), bytes);

        CFErrorRef error;
        QVERIFY(!ABAddressBookCreateWithOptions(nullptr, &error));
        expectStoreError(error, code, addressBookFile());
        QCOMPARE(readFile(addressBookFile()), bytes);
        QVERIFY(!QFile::exists(addressBookFile() + "-wal"));
    }

    // Damage that only SQLite finds, inside a file whose header is sound: the read fails, the
    // handle's save says why, and from then on nothing is written into that file.
    void damageFoundInsideStopsAllWriting() {
        std::vector<ABRecordRef> many;
        for (int n = 0; n < 3000; ++n) many.push_back(person(QStringLiteral("P%1").arg(n), "1"));
        QVERIFY(saveNew(many));
        {
            RawDatabase raw(addressBookFile());
            QVERIFY(raw.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QByteArray bytes = readFile(addressBookFile());
        QVERIFY(bytes.size() > 8 * 4096);
        for (qsizetype i = 3 * 4096; i < bytes.size() - 4096; ++i) bytes[i] = char(0x5a);  // pages past the root
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(addressBookFile() + suffix);
        writeFile(addressBookFile(), bytes);

        ABAddressBookRef book = ABAddressBookCreate();
        QVERIFY(book);  // the header is sound
        QVERIFY(!ABAddressBookCopyArrayOfAllPeople(book));
        QVERIFY(ABAddressBookAddRecord(book, person("late"), nullptr));
        CFErrorRef error;
        QVERIFY(!ABAddressBookSave(book, &error));
        expectStoreError(error, kABSQLiteCorruptError, addressBookFile());
        QVERIFY(!ABAddressBookSave(book, &error));  // remembered, not retried into the file
        expectStoreError(error, kABSQLiteCorruptError, addressBookFile());
        QVERIFY(!ABAddressBookCreateWithOptions(nullptr, &error));
        expectStoreError(error, kABSQLiteCorruptError, addressBookFile());
        QCOMPARE(readFile(addressBookFile()), bytes);
    }

    // A damaged permission file is no refusal: handles report the damage, and the access
    // command's reset moves the file aside and starts afresh.
    void damagedPermissionFileIsReportedAndReset() {
        const QString settings = QDir(folder_->path()).filePath("Privacy.sqlite3");
        const QByteArray bytes(4096, 'q');
        QFile::remove(settings);
        writeFile(settings, bytes);

        // Unreadable answers count as restricted; the handle says why.
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusRestricted);
        CFErrorRef error;
        QVERIFY(!ABAddressBookCreateWithOptions(nullptr, &error));
        expectStoreError(error, kABSQLiteNotADatabaseError, settings);

        QProcess show;
        show.start(QStringLiteral(CONTACTS_ACCESS_TOOL), {"show"});
        QVERIFY(show.waitForFinished(30000));
        QCOMPARE(show.exitCode(), 1);
        QVERIFY(show.readAllStandardError().contains("damaged"));
        QProcess grant;
        grant.start(QStringLiteral(CONTACTS_ACCESS_TOOL), {"grant"});
        QVERIFY(grant.waitForFinished(30000));
        QCOMPARE(grant.exitCode(), 1);
        QCOMPARE(readFile(settings), bytes);

        QProcess reset;
        reset.start(QStringLiteral(CONTACTS_ACCESS_TOOL), {"reset"});
        QVERIFY(reset.waitForFinished(30000));
        QCOMPARE(reset.exitCode(), 0);
        const QByteArray said = reset.readAllStandardOutput();
        QVERIFY2(said.contains("moved to"), said.constData());
        const QStringList aside =
            QDir(folder_->path()).entryList({QStringLiteral("Privacy.sqlite3.damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QDir(folder_->path()).filePath(aside.front())), bytes);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusNotDetermined);
        setOurStatus(kABAuthorizationStatusAuthorized);
        QVERIFY(saveNew({person("after the reset")}));
    }

    void permissionGovernsAccess_data() {
        QTest::addColumn<ABAuthorizationStatus>("status");
        QTest::addColumn<bool>("handle");
        QTest::addColumn<bool>("access");
        QTest::newRow("not determined") << kABAuthorizationStatusNotDetermined << true << false;
        QTest::newRow("restricted") << kABAuthorizationStatusRestricted << false << false;
        QTest::newRow("denied") << kABAuthorizationStatusDenied << false << false;
        QTest::newRow("authorized") << kABAuthorizationStatusAuthorized << true << true;
    }
    void permissionGovernsAccess() {
        QFETCH(ABAuthorizationStatus, status);
        QFETCH(bool, handle);
        QFETCH(bool, access);
        QVERIFY(saveNew({person("stored")}));
        setOurStatus(status);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), status);

        CFErrorRef error;
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, &error);
        QCOMPARE(bool(book), handle);
        if (!handle) {
            QCOMPARE(error->code(), kABOperationNotPermittedByUserError);
            QVERIFY(!ABAddressBookCreate());
            return;
        }
        QCOMPARE(firstNames(ABAddressBookCopyArrayOfAllPeople(book)).size(), access ? 1 : 0);
        ABAddressBookAddRecord(book, person("new"), nullptr);
        QCOMPARE(ABAddressBookSave(book, &error), access);
        QCOMPARE(storedFirstNames().size(), access ? 2 : 1);
    }

    void permissionIsPerApplication() {
        const QString us = ABAuthorization::currentApplicationIdentifier();
        QCOMPARE(us, QStringLiteral("com.quorvel.app"));
        QVERIFY(ABAuthorization::setStatusForApplication("com.example.other", kABAuthorizationStatusDenied, nullptr));
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusAuthorized);
        QCOMPARE(ABAuthorization::statusForApplication("com.example.other"), kABAuthorizationStatusDenied);
        setOurStatus(kABAuthorizationStatusNotDetermined);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusNotDetermined);
        QCOMPARE(ABAuthorization::statusForApplication("com.example.other"), kABAuthorizationStatusDenied);
        QVERIFY(!ABAuthorization::setStatusForApplication(us, 4, nullptr));
        QVERIFY(QFile::exists(QDir(folder_->path()).filePath("Privacy.sqlite3")));
    }

    void accessCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<ABAuthorizationStatus>("status");
        QTest::newRow("grant") << QStringList{"grant"} << 0 << kABAuthorizationStatusAuthorized;
        QTest::newRow("deny") << QStringList{"deny"} << 0 << kABAuthorizationStatusDenied;
        QTest::newRow("restrict") << QStringList{"restrict"} << 0 << kABAuthorizationStatusRestricted;
        QTest::newRow("reset") << QStringList{"reset"} << 0 << kABAuthorizationStatusNotDetermined;
        QTest::newRow("show") << QStringList{"show"} << 0 << kABAuthorizationStatusAuthorized;
        QTest::newRow("other application")
            << QStringList{"--app", "com.example.other", "deny"} << 0 << kABAuthorizationStatusAuthorized;
        QTest::newRow("unknown command") << QStringList{"allow-all"} << 2 << kABAuthorizationStatusAuthorized;
    }
    void accessCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(ABAuthorizationStatus, status);
        QProcess tool;
        tool.start(QStringLiteral(CONTACTS_ACCESS_TOOL), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), status);
        if (exitCode == 0) QVERIFY(tool.readAllStandardOutput().contains("com."));
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

QTEST_GUILESS_MAIN(AddressBookTest)
#include "tst_AddressBook.moc"
