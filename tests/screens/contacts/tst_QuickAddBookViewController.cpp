// The contact generator as a user drives it: typing into the fields, dragging the slider,
// tapping the generate and trash buttons, answering the permission prompt and the alerts;
// what it writes is read back from the address-book file with SQLite.

#include "ABAuthorization.h"
#include "AddressBook.h"
#include "AddressBookPermission.h"
#include "DataFolder.h"
#include "NSBundle.h"
#include "ProgressIndicator.h"
#include "QuickAddBookViewController.h"
#include "RawDatabase.h"
#include "UIKit.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QThreadPool>
#include <QtTest>

namespace {

const QStringList kHeads = {"134", "135", "136", "137", "138", "139", "150", "151", "152", "157", "158", "159", "187",
                            "188", "130", "131", "132", "155", "156", "185", "186", "133", "153", "180", "189"};

QString stampNow() { return QDateTime::currentDateTime().toString(QStringLiteral("MMddHHmm")); }

struct Person {
    QString first;
    QString last;
    QString organization;
};

// People written straight into the book, as other applications would have.
void seed(const std::vector<Person>& people) {
    ABAddressBookRef book = ABAddressBookCreate();
    QVERIFY(book);
    for (const auto& p : people) {
        ABRecordRef record = ABPersonCreate();
        if (!p.first.isNull()) ABRecordSetValue(record, kABPersonFirstNameProperty, NSStr(p.first), nullptr);
        if (!p.last.isNull()) ABRecordSetValue(record, kABPersonLastNameProperty, NSStr(p.last), nullptr);
        if (!p.organization.isNull())
            ABRecordSetValue(record, kABPersonOrganizationProperty, NSStr(p.organization), nullptr);
        ABAddressBookAddRecord(book, record, nullptr);
    }
    QVERIFY(ABAddressBookSave(book, nullptr));
}

// Everybody in the book as "first|last|organization", sorted.
QStringList everybody() {
    RawDatabase raw(addressBookFile());
    QStringList out;
    for (const auto& row : raw.rows("SELECT first, last, organization FROM person"))
        out << row.value(0) + "|" + row.value(1) + "|" + row.value(2);
    out.sort();
    return out;
}

const std::vector<Person> kOthers = {{"Qox-01021530-0", {}, {}},
                                     {"Qox-01021530-1", {}, {}},
                                     {"Qox", {}, {}},
                                     {"QoxFriend", {}, {}},
                                     {"qox-lower", {}, {}},
                                     {" Qox-blank", {}, {}},
                                     {"abc-1", {}, {}},
                                     {"abcd", {}, {}},
                                     {"ab", {}, {}},
                                     {{}, "Qox", {}},
                                     {{}, {}, "Qox"}};

}  // namespace

class QuickAddBookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DataFolder> folder_;
    Ref<UIWindow> window_;
    Ref<UINavigationController> nav_;
    Ref<QuickAddBookViewController> screen_;

    QLineEdit* edit(const Ref<UITextField>& field) { return static_cast<QLineEdit*>(field->widget()); }
    QSlider* sliderWidget() { return static_cast<QSlider*>(screen_->slider()->widget()); }

    // A drag of the slider to position (0 to 100000 across the track).
    void drag(int position) {
        QSlider* slider = sliderWidget();
        if (slider->value() == position) slider->setValue(position == 0 ? 1 : 0);
        slider->setValue(position);
    }
    void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void tapGenerate() { tap(screen_->view()->widget()->findChild<QPushButton*>("generateButton")); }
    void tapTrash() { tap(nav_->navigationBar()->rightButton()->widget()); }
    void tapAlertButton(NSInteger index) {
        auto alert = UIAlertView::visibleAlert();
        QVERIFY(alert);
        tap(alert->buttonAtIndex(index)->widget());
    }
    void waitForSuccess(const QString& text) {
        QTRY_COMPARE(describe(ProgressIndicator::currentStatus()), text);
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Success);
    }
    void waitForError(const QString& text) {
        QTRY_COMPARE(describe(ProgressIndicator::currentStatus()), text);
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Error);
    }
    void expectRefusalAlert() {
        QTRY_VERIFY(UIAlertView::visibleAlert());
        auto alert = UIAlertView::visibleAlert();
        QVERIFY(!alert->title() || alert->title()->length() == 0);
        QCOMPARE(describe(alert->message()), QStringLiteral("该功能需要获得通讯录授权"));
        QCOMPARE(alert->numberOfButtons(), NSInteger(1));
        QCOMPARE(describe(alert->buttonTitleAtIndex(0)), QStringLiteral("知道了"));
        QVERIFY(!alert->delegate());
    }

private slots:
    void initTestCase() {
        // A short wait for another program's lock, so that giving up is quick to test.
        qputenv("QUORVEL_AddressBookBusyTimeout", "300");
        NSBundle::mainBundle().reload();
    }
    void init() {
        folder_ = std::make_unique<DataFolder>();
        setOurStatus(kABAuthorizationStatusAuthorized);
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        nav_ = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        QApplication::setActiveWindow(window_->widget());
        QVERIFY(QTest::qWaitForWindowActive(window_->widget()));
        screen_ = std::make_shared<QuickAddBookViewController>();
        nav_->pushViewController(screen_, false);
        QTRY_COMPARE(screen_->appearance(), UIViewController::Appearance::Appeared);
    }
    void cleanup() {
        while (auto alert = UIAlertView::visibleAlert()) {
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
            QCoreApplication::processEvents();
        }
        if (QWidget* prompt = findPrompt()) prompt->close();
        ProgressIndicator::dismiss();
        screen_.reset();
        nav_.reset();
        window_.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        folder_.reset();
    }

    void screenAsItOpens() {
        QCOMPARE(describe(nav_->navigationBar()->titleLabel()->text()), QStringLiteral("快速加粉"));
        auto trash = screen_->navigationItem()->rightBarButtonItem();
        QVERIFY(trash);
        QCOMPARE(trash->systemItem(), NSInteger(UIBarButtonSystemItemTrash));
        QVERIFY(nav_->navigationBar()->rightButton());
        QVERIFY(screen_->nameTF() && screen_->headerTF() && screen_->tailTF());
        QVERIFY(screen_->slider() && screen_->countLabel());
        QCOMPARE(screen_->slider()->minimumValue(), 0.0f);
        QCOMPARE(screen_->slider()->maximumValue(), 1.0f);
        // The text fields report to the screen.
        QCOMPARE(screen_->nameTF()->delegate().get(), static_cast<UITextFieldDelegate*>(screen_.get()));
    }

    void countLabelFollowsTheSlider_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("0.5") << 50000 << "生成数量:250";
        QTest::newRow("1") << 100000 << "生成数量:500";
        QTest::newRow("0") << 0 << "生成数量:0";
        QTest::newRow("0.3331 rounds up") << 33310 << "生成数量:167";
        QTest::newRow("0.3329 rounds down") << 33290 << "生成数量:166";
        QTest::newRow("0.333: exactly 166.5, the half goes to the even count") << 33300 << "生成数量:166";
    }
    void countLabelFollowsTheSlider() {
        QFETCH(int, position);
        QFETCH(QString, label);
        drag(position);
        QCOMPARE(describe(screen_->countLabel()->text()), label);
    }

    void keyboardGoesOnReturnAndBackgroundTap() {
        auto name = screen_->nameTF();
        tap(edit(name));
        QVERIFY(name->isFirstResponder());
        QTest::keyClicks(edit(name), "ab ");
        QTest::keyClick(edit(name), Qt::Key_Return);
        QVERIFY(!name->isFirstResponder());
        QCOMPARE(describe(name->text()), QStringLiteral("ab "));

        auto tail = screen_->tailTF();
        tap(edit(tail));
        QVERIFY(tail->isFirstResponder());
        QTest::keyClicks(edit(tail), "1234");
        QTest::mouseClick(screen_->view()->widget(), Qt::LeftButton, {}, QPoint(30, 560));
        QVERIFY(!tail->isFirstResponder());
        QCOMPARE(describe(tail->text()), QStringLiteral("1234"));
        QCOMPARE(describe(name->text()), QStringLiteral("ab "));
    }

    void zeroCountShowsOnlyTheError() {
        setOurStatus(kABAuthorizationStatusNotDetermined);
        drag(0);
        tapGenerate();
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Error);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), QStringLiteral("请设置生成数目"));
        QTest::qWait(100);
        QVERIFY(!findPrompt());  // the permission was not even looked at
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusNotDetermined);
        QVERIFY(screen_->view()->isUserInteractionEnabled());
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Error);
        QVERIFY(!QFile::exists(addressBookFile()) || everybody().isEmpty());
    }

    void generationWritesTheRun_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("fixedHead");
        QTest::addColumn<QString>("fixedTail");
        QTest::newRow("empty field, half way") << ""
                                               << ""
                                               << "" << 50000 << 250 << "Qox"
                                               << ""
                                               << "";
        QTest::newRow("blank field") << "   "
                                     << ""
                                     << "" << 200 << 1 << "Qox"
                                     << ""
                                     << "";
        QTest::newRow("prefix between blanks kept as typed") << " ab "
                                                             << ""
                                                             << "" << 200 << 1 << " ab "
                                                             << ""
                                                             << "";
        QTest::newRow("full slider") << "full"
                                     << ""
                                     << "" << 100000 << 500 << "full"
                                     << ""
                                     << "";
        QTest::newRow("0.3329 writes 167") << "p"
                                           << ""
                                           << "" << 33290 << 167 << "p"
                                           << ""
                                           << "";
        QTest::newRow("0.3331 writes 167") << "p"
                                           << ""
                                           << "" << 33310 << 167 << "p"
                                           << ""
                                           << "";
        QTest::newRow("0.001 writes 1") << "p"
                                        << ""
                                        << "" << 100 << 1 << "p"
                                        << ""
                                        << "";
        QTest::newRow("typed head and tail") << "t"
                                             << "139"
                                             << "1234" << 2000 << 10 << "t"
                                             << "139"
                                             << "1234";
        QTest::newRow("digits picked from the head and tail") << "t"
                                                              << "1a39"
                                                              << "12-34" << 2000 << 10 << "t"
                                                              << "139"
                                                              << "1234";
        QTest::newRow("head with a blank") << "t"
                                           << "13 9"
                                           << "" << 2000 << 10 << "t"
                                           << "139"
                                           << "";
        QTest::newRow("two head digits: random heads") << "t"
                                                       << "12"
                                                       << "123" << 50000 << 250 << "t"
                                                       << ""
                                                       << "";
        QTest::newRow("four head digits: random heads") << "t"
                                                        << "1390"
                                                        << "12345" << 50000 << 250 << "t"
                                                        << ""
                                                        << "";
        QTest::newRow("unicode name") << "张三"
                                      << ""
                                      << "0000" << 2000 << 10 << "张三"
                                      << ""
                                      << "0000";
    }
    void generationWritesTheRun() {
        QFETCH(QString, name);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(int, position);
        QFETCH(int, count);
        QFETCH(QString, prefix);
        QFETCH(QString, fixedHead);
        QFETCH(QString, fixedTail);

        screen_->nameTF()->setText(NSStr(name));
        QTest::keyClicks(edit(screen_->headerTF()), head);
        QTest::keyClicks(edit(screen_->tailTF()), tail);
        drag(position);
        const QString before = stampNow();
        tapGenerate();
        // The spinner is up before anything is written; the run starts at the next turn.
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Spinner);
        QVERIFY(!QFile::exists(addressBookFile()) || everybody().isEmpty());
        waitForSuccess("写入完成");
        const QString after = stampNow();
        QVERIFY(screen_->view()->isUserInteractionEnabled());

        RawDatabase raw(addressBookFile());
        const auto rows = raw.rows(
            "SELECT first, last, organization, json_array_length(phones), phones ->> '$[0].value', "
            "phones ->> '$[0].label' FROM person ORDER BY id");
        QCOMPARE(int(rows.size()), count);
        const QString stamp = rows[0].value(0).mid(prefix.size() + 1, 8);
        QVERIFY2(stamp == before || stamp == after, qPrintable(stamp));
        QSet<QString> heads, tails;
        const QRegularExpression elevenDigits(QStringLiteral("^[0-9]{11}$"));
        for (int n = 0; n < count; ++n) {
            const auto& row = rows[n];
            QCOMPARE(row.value(0), prefix + "-" + stamp + "-" + QString::number(n));
            QVERIFY(row.value(1).isNull() && row.value(2).isNull());  // nothing but the name and the number
            QCOMPARE(row.value(3), QStringLiteral("1"));
            const QString phone = row.value(4);
            QVERIFY2(elevenDigits.match(phone).hasMatch(), qPrintable(phone));
            QCOMPARE(row.value(5), QStringLiteral("_$!<Mobile>!$_"));
            heads << phone.left(3);
            tails << phone.right(4);
            if (!fixedHead.isEmpty()) QCOMPARE(phone.left(3), fixedHead);
            if (!fixedTail.isEmpty()) QCOMPARE(phone.right(4), fixedTail);
        }
        if (fixedHead.isEmpty()) {
            for (const auto& h : heads) QVERIFY2(kHeads.contains(h), qPrintable(h));
            if (count >= 250) QVERIFY(heads.size() > 1);
        }
        if (fixedTail.isEmpty() && count >= 250) QVERIFY(tails.size() > 1);
    }

    void permissionAskedOverTheSpinner_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("granted");
        QTest::newRow("allowed") << "ABAccessPromptAllow" << true;
        QTest::newRow("refused") << "ABAccessPromptRefuse" << false;
    }
    void permissionAskedOverTheSpinner() {
        QFETCH(QString, button);
        QFETCH(bool, granted);
        setOurStatus(kABAuthorizationStatusNotDetermined);
        drag(2000);
        tapGenerate();
        QTRY_VERIFY(findPrompt());
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Spinner);
        QVERIFY(!screen_->view()->isUserInteractionEnabled());
        // The prompt lies above the spinner in the window.
        const auto overlays = window_->overlays();
        QCOMPARE(overlays.back(), findPrompt());

        tap(findPrompt()->findChild<QPushButton*>(button));
        if (granted) {
            waitForSuccess("写入完成");
            QCOMPARE(everybody().size(), 10);
            QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusAuthorized);
        } else {
            expectRefusalAlert();
            QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Hidden);
            QVERIFY(screen_->view()->isUserInteractionEnabled());
            QVERIFY(everybody().isEmpty());
            QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusDenied);
        }
        QVERIFY(screen_->view()->isUserInteractionEnabled());
    }

    void permissionWithheld_data() {
        QTest::addColumn<ABAuthorizationStatus>("status");
        QTest::newRow("restricted") << kABAuthorizationStatusRestricted;
        QTest::newRow("denied") << kABAuthorizationStatusDenied;
    }
    void permissionWithheld() {
        QFETCH(ABAuthorizationStatus, status);
        setOurStatus(status);
        tapGenerate();
        expectRefusalAlert();
        QVERIFY(!findPrompt());
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Hidden);
        QVERIFY(screen_->view()->isUserInteractionEnabled());
        tapAlertButton(0);
        QTRY_VERIFY(!UIAlertView::visibleAlert());
        QVERIFY(!QFile::exists(addressBookFile()) || everybody().isEmpty());
    }

    void aFailedContactStopsTheRun() {
        seed({});
        RawDatabase raw(addressBookFile());
        QVERIFY(
            raw.exec("CREATE TRIGGER refuse_seven BEFORE INSERT ON person WHEN new.first LIKE '%-7' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        drag(2000);
        tapGenerate();
        waitForError("写入失败:已写入7/10个,通讯录读写出错");
        QVERIFY(screen_->view()->isUserInteractionEnabled());
        const auto names = raw.rows("SELECT first FROM person ORDER BY id");
        QCOMPARE(int(names.size()), 7);  // the seven saved before the failure, whole
        QVERIFY(names.back().value(0).endsWith("-6"));
        QCOMPARE(raw.count("SELECT count(*) FROM person WHERE json_array_length(phones) = 1"), 7);

        QVERIFY(raw.exec("DROP TRIGGER refuse_seven"));
        tapGenerate();
        waitForSuccess("写入完成");
        QCOMPARE(everybody().size(), 17);
    }

    // A damaged file is found before anything is written: the screen says so, the file keeps
    // every byte it had (no log beside it either), and neither flow shows success or the
    // refusal alert.
    void damagedFileIsToldAndLeftAlone_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::newRow("address book of random bytes") << "AddressBook.sqlite3"
                                                      << "random";
        QTest::newRow("address book cut in half") << "AddressBook.sqlite3"
                                                  << "half";
        QTest::newRow("permission file of random bytes") << "Privacy.sqlite3"
                                                         << "random";
        QTest::newRow("permission file cut short") << "Privacy.sqlite3"
                                                   << "half";
    }
    void damagedFileIsToldAndLeftAlone() {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        std::vector<Person> many;
        for (int n = 0; n < 3000; ++n) many.push_back({QStringLiteral("Qox-%1").arg(n), {}, {}});
        seed(many);
        const QString path = QDir(folder_->path()).filePath(file);
        QByteArray bytes;
        if (damage == "random") {
            bytes.resize(64 * 1024);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        } else {
            {
                RawDatabase raw(path);
                QVERIFY(raw.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            bytes = whole.readAll();
            QVERIFY(bytes.size() >= 2 * 4096);
            bytes.truncate(bytes.size() / 2);
        }
        // A new file in place of the old, as a copy or a crash of another program leaves it.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + suffix);
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        QCOMPARE(damaged.write(bytes), bytes.size());
        damaged.close();

        const QString told = QStringLiteral("通讯录数据文件已损坏:") + path;
        drag(2000);
        tapGenerate();
        waitForError(QStringLiteral("写入失败:已写入0/10个,") + told);
        QVERIFY(!UIAlertView::visibleAlert());
        QVERIFY(screen_->view()->isUserInteractionEnabled());

        ProgressIndicator::dismiss();
        tapTrash();
        waitForError(QStringLiteral("删除失败:") + told);
        QVERIFY(!UIAlertView::visibleAlert());

        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == bytes);
        QVERIFY(!QFile::exists(path + "-wal") && !QFile::exists(path + "-journal"));
    }

    // Another program's write lock is waited for (here a short wait, set for the test), then
    // the user is told; once it is let go, the next run works.
    void lockHeldElsewhereIsTold() {
        seed(kOthers);
        const QStringList all = everybody();
        QProcess holder;
        holder.start(QStringLiteral(LOCK_HOLDER), {addressBookFile()});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        drag(2000);
        tapGenerate();
        waitForError("写入失败:已写入0/10个,通讯录正被其他程序占用");
        QVERIFY(screen_->view()->isUserInteractionEnabled());
        ProgressIndicator::dismiss();
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        tapAlertButton(1);
        waitForError("删除失败:通讯录正被其他程序占用");
        QCOMPARE(everybody(), all);

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        tapGenerate();
        waitForSuccess("写入完成");
        QCOMPARE(everybody().size(), all.size() + 10);
    }

    void deletionByPrefix_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("removed");
        const QStringList qox = {"Qox-01021530-0||", "Qox-01021530-1||", "Qox||", "QoxFriend||"};
        QTest::newRow("empty field: Qox") << ""
                                          << "清空前缀为Qox的通讯录记录?" << qox;
        QTest::newRow("blanks and line ends: Qox") << " \t\n "
                                                   << "清空前缀为Qox的通讯录记录?" << qox;
        QTest::newRow("trimmed prefix") << "  abc  "
                                        << "清空前缀为abc的通讯录记录?" << QStringList{"abc-1||", "abcd||"};
        QTest::newRow("case counts") << "qox"
                                     << "清空前缀为qox的通讯录记录?" << QStringList{"qox-lower||"};
        QTest::newRow("equal name removed") << "ab"
                                            << "清空前缀为ab的通讯录记录?" << QStringList{"ab||", "abc-1||", "abcd||"};
        QTest::newRow("no match") << "zzz"
                                  << "清空前缀为zzz的通讯录记录?" << QStringList{};
        QTest::newRow("wildcards are plain text") << "%"
                                                  << "清空前缀为%的通讯录记录?" << QStringList{};
    }
    void deletionByPrefix() {
        QFETCH(QString, field);
        QFETCH(QString, question);
        QFETCH(QStringList, removed);
        seed(kOthers);
        const QStringList all = everybody();
        screen_->nameTF()->setText(NSStr(field));
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        auto alert = UIAlertView::visibleAlert();
        QCOMPARE(describe(alert->title()), question);
        QCOMPARE(describe(alert->buttonTitleAtIndex(0)), QStringLiteral("取消"));
        QCOMPARE(describe(alert->buttonTitleAtIndex(1)), QStringLiteral("确定"));
        QVERIFY(ProgressIndicator::currentForm() == ProgressIndicator::Form::Hidden);
        tapAlertButton(1);
        waitForSuccess("删除成功");
        QStringList expected = all;
        for (const auto& r : removed) QVERIFY2(expected.removeOne(r), qPrintable(r));
        QCOMPARE(everybody(), expected);
    }

    void deletionCancelled() {
        seed(kOthers);
        const QStringList all = everybody();
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        tapAlertButton(0);
        QTRY_VERIFY(!UIAlertView::visibleAlert());
        QTest::qWait(50);
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Hidden);
        QCOMPARE(everybody(), all);
    }

    void deletionTakesThePrefixWhenConfirmed() {
        seed(kOthers);
        screen_->nameTF()->setText(NSStr("abc"));
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        QCOMPARE(describe(UIAlertView::visibleAlert()->title()), QStringLiteral("清空前缀为abc的通讯录记录?"));
        screen_->nameTF()->setText(NSStr("ab"));
        tapAlertButton(1);
        waitForSuccess("删除成功");
        QVERIFY(!everybody().contains("ab||"));
    }

    void deletionIsOneSave() {
        seed(kOthers);
        const QStringList all = everybody();
        RawDatabase raw(addressBookFile());
        QVERIFY(
            raw.exec("CREATE TRIGGER keep_one BEFORE DELETE ON person WHEN old.first = 'QoxFriend' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        tapAlertButton(1);
        waitForError("删除失败:通讯录读写出错");  // never "删除成功" for a save that failed
        QCOMPARE(everybody(), all);               // one person could not go, so nobody went

        QVERIFY(raw.exec("DROP TRIGGER keep_one"));
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        tapAlertButton(1);
        waitForSuccess("删除成功");
        QCOMPARE(everybody().size(), all.size() - 4);
    }

    void deletionPermission_data() {
        QTest::addColumn<ABAuthorizationStatus>("status");
        QTest::addColumn<QString>("button");  // the prompt's answer, when it asks
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("undecided, allowed") << kABAuthorizationStatusNotDetermined << "ABAccessPromptAllow" << true;
        QTest::newRow("undecided, refused") << kABAuthorizationStatusNotDetermined << "ABAccessPromptRefuse" << false;
        QTest::newRow("restricted") << kABAuthorizationStatusRestricted << "" << false;
        QTest::newRow("denied") << kABAuthorizationStatusDenied << "" << false;
    }
    void deletionPermission() {
        QFETCH(ABAuthorizationStatus, status);
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        seed(kOthers);
        const QStringList all = everybody();
        setOurStatus(status);
        tapTrash();
        if (!button.isEmpty()) {
            QTRY_VERIFY(findPrompt());
            QVERIFY(!UIAlertView::visibleAlert());
            tap(findPrompt()->findChild<QPushButton*>(button));
        }
        if (confirmed) {
            QTRY_VERIFY(UIAlertView::visibleAlert());
            QCOMPARE(describe(UIAlertView::visibleAlert()->title()), QStringLiteral("清空前缀为Qox的通讯录记录?"));
            tapAlertButton(1);
            waitForSuccess("删除成功");
            QCOMPARE(everybody().size(), all.size() - 4);
        } else {
            expectRefusalAlert();
            tapAlertButton(0);
            QTRY_VERIFY(!UIAlertView::visibleAlert());
            QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Hidden);
            setOurStatus(kABAuthorizationStatusAuthorized);
            QCOMPARE(everybody(), all);
        }
    }

    void aRunIsDeletedByItsPrefix() {
        seed(kOthers);
        const QStringList others = everybody();
        screen_->nameTF()->setText(NSStr("run"));
        drag(50000);
        tapGenerate();
        waitForSuccess("写入完成");
        QCOMPARE(everybody().size(), others.size() + 250);
        tapTrash();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        tapAlertButton(1);
        waitForSuccess("删除成功");
        QCOMPARE(everybody(), others);
    }
};

QTEST_MAIN(QuickAddBookTest)
#include "tst_QuickAddBookViewController.moc"
