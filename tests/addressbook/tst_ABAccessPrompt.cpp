// The permission request: the prompt in the application's window, asked once however many
// requests wait, answers off the main thread, and what happens when the prompt goes unanswered.

#include "ABAuthorization.h"
#include "AddressBook.h"
#include "AddressBookPermission.h"
#include "DataFolder.h"
#include "UIScreen.h"
#include "UIWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Collects completions of access requests, with the thread each one ran on.
struct Answers {
    std::mutex mutex;
    std::vector<bool> granted;
    std::vector<bool> hadError;
    std::atomic<int> onMainThread{0};

    ABAddressBookRequestAccessCompletionHandler handler() {
        return [this](bool ok, CFErrorRef error) {
            if (QThread::currentThread() == qApp->thread()) ++onMainThread;
            std::lock_guard lock(mutex);
            granted.push_back(ok);
            hadError.push_back(error != nullptr);
        };
    }
    int count() {
        std::lock_guard lock(mutex);
        return static_cast<int>(granted.size());
    }
};

Ref<UIWindow> keyWindow() {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    return window;
}

}  // namespace

class ABAccessPromptTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        folder_ = std::make_unique<DataFolder>();
        setOurStatus(kABAuthorizationStatusAuthorized);
    }
    void cleanup() {
        QThreadPool::globalInstance()->waitForDone();
        folder_.reset();
    }

    void requestAccessWhenDecided_data() {
        QTest::addColumn<ABAuthorizationStatus>("status");
        QTest::newRow("restricted") << kABAuthorizationStatusRestricted;
        QTest::newRow("denied") << kABAuthorizationStatusDenied;
        QTest::newRow("authorized") << kABAuthorizationStatusAuthorized;
    }
    void requestAccessWhenDecided() {
        QFETCH(ABAuthorizationStatus, status);
        setOurStatus(status);
        auto window = keyWindow();
        Answers answers;
        ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler());
        QTRY_COMPARE(answers.count(), 1);
        QVERIFY(!findPrompt());
        QCOMPARE(answers.granted[0], status == kABAuthorizationStatusAuthorized);
        QCOMPARE(answers.onMainThread.load(), 0);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), status);
    }

    void requestAccessAsksTheUserOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<ABAuthorizationStatus>("remembered");
        QTest::newRow("allow") << "ABAccessPromptAllow" << true << kABAuthorizationStatusAuthorized;
        QTest::newRow("refuse") << "ABAccessPromptRefuse" << false << kABAuthorizationStatusDenied;
    }
    void requestAccessAsksTheUserOnce() {
        QFETCH(QString, button);
        QFETCH(bool, granted);
        QFETCH(ABAuthorizationStatus, remembered);
        setOurStatus(kABAuthorizationStatusNotDetermined);
        auto window = keyWindow();
        Answers answers;
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        QVERIFY(book);
        std::weak_ptr<ABAddressBook> watch = book;
        ABAddressBookRequestAccessWithCompletion(book, answers.handler());
        CFRelease(book);
        QVERIFY(!watch.expired());  // the request keeps its handle until the answer
        ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler());

        QWidget* shown = findPrompt();
        QVERIFY(shown);
        QCOMPARE(shown->parentWidget(), window->widget());
        QCOMPARE(shown->geometry(), window->widget()->rect());
        const auto prompts = window->widget()->findChildren<QWidget*>("ABAccessPrompt");
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(shown->findChild<QLabel*>("ABAccessPromptTitle")->text(), QStringLiteral("“Quorvel”想访问您的通讯录"));
        QCOMPARE(shown->findChild<QPushButton*>("ABAccessPromptRefuse")->text(), QStringLiteral("不允许"));
        QCOMPARE(shown->findChild<QPushButton*>("ABAccessPromptAllow")->text(), QStringLiteral("好"));
        QCOMPARE(answers.count(), 0);

        QTest::mouseClick(shown->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_COMPARE(answers.count(), 2);
        QTRY_VERIFY(!findPrompt());
        QCOMPARE(answers.granted, (std::vector<bool>{granted, granted}));
        QCOMPARE(answers.hadError, (std::vector<bool>{false, false}));
        QCOMPARE(answers.onMainThread.load(), 0);
        QTRY_VERIFY(watch.expired());
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), remembered);

        // Remembered: the next request answers without asking.
        ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler());
        QVERIFY(!findPrompt());
        QTRY_COMPARE(answers.count(), 3);
        QCOMPARE(answers.granted[2], granted);
    }

    void promptClosedUnansweredDecidesNothing() {
        setOurStatus(kABAuthorizationStatusNotDetermined);
        auto window = keyWindow();
        Answers answers;
        ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler());
        QVERIFY(findPrompt());
        window.reset();
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.granted[0], false);
        QCOMPARE(answers.hadError[0], true);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusNotDetermined);
    }

    void withoutKeyWindowThePromptIsAWindowOfItsOwn() {
        setOurStatus(kABAuthorizationStatusNotDetermined);
        Answers answers;
        ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler());
        QWidget* shown = findPrompt();
        QVERIFY(shown);
        QVERIFY(shown->isWindow());
        shown->close();  // closed by the user without an answer
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.granted[0], false);
        QCOMPARE(answers.hadError[0], true);
        QCOMPARE(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusNotDetermined);

        ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler());
        QTRY_VERIFY(findPrompt());
        QTest::mouseClick(findPrompt()->findChild<QPushButton*>("ABAccessPromptAllow"), Qt::LeftButton);
        QTRY_COMPARE(answers.count(), 2);
        QCOMPARE(answers.granted[1], true);
    }

    void requestFromABackgroundThread() {
        setOurStatus(kABAuthorizationStatusNotDetermined);
        auto window = keyWindow();
        Answers answers;
        std::thread([&] { ABAddressBookRequestAccessWithCompletion(nullptr, answers.handler()); }).join();
        QTRY_VERIFY(findPrompt());
        QTest::mouseClick(findPrompt()->findChild<QPushButton*>("ABAccessPromptAllow"), Qt::LeftButton);
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.granted[0], true);
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

QTEST_MAIN(ABAccessPromptTest)
#include "tst_ABAccessPrompt.moc"
