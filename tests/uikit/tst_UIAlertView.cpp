// Alert views: button indexes, the delegate's calls after dismissal, the text field, the queue.

#include "DataFolder.h"
#include "UIKit.h"

#include <QtTest>

namespace {
class Listener : public UIAlertViewDelegate {
public:
    QStringList calls;
    QString fieldText;
    void alertViewClickedButtonAtIndex(const Ref<UIAlertView>&, NSInteger i) override {
        calls << QString("clicked %1").arg(i);
    }
    void alertViewWillDismissWithButtonIndex(const Ref<UIAlertView>& a, NSInteger i) override {
        calls << QString("will %1 %2").arg(i).arg(a->isVisible());
    }
    void alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& a, NSInteger i) override {
        calls << QString("did %1 %2").arg(i).arg(a->isVisible());
        if (a->alertViewStyle() == UIAlertViewStylePlainTextInput)
            fieldText = a->textFieldAtIndex(0)->text()->qString();
    }
};

Ref<NSString> S(const char* text) { return NSStr(QString::fromUtf8(text)); }
}  // namespace

class AlertsTest : public QObject {
    Q_OBJECT
    DataFolder dataFolder_;
    Ref<UIWindow> window_;

private slots:
    void initTestCase() {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window_->setRootViewController(std::make_shared<UIViewController>());
        window_->makeKeyAndVisible();
    }
    void cleanup() { QTRY_VERIFY(!UIAlertView::isAnyAlertPending()); }

    // The screen size is a package setting; the window and its overlays follow it.
    void screenSizeFromSettings() {
        if (qEnvironmentVariable("QUORVEL_ScreenWidth") != QLatin1String("320")) QSKIP("run through CTest");
        QCOMPARE(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 320, 568));
        QCOMPARE(window_->widget()->size(), QSize(320, 568));
        auto alert = std::make_shared<UIAlertView>(S("标题"), S("内容"), nullptr, S("取消"));
        alert->show();
        QCOMPARE(alert->widget()->size(), QSize(320, 568));
        const QRect box = alert->subviews().front()->widget()->geometry();
        alert->dismissWithClickedButtonIndex(0, false);
        QCOMPARE(box.x() + box.width() / 2, 160);  // centred
    }

    void buttonIndexes_data() {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("cancelIndex");
        QTest::addColumn<int>("firstOther");
        QTest::newRow("cancel and one other") << true << 1 << 0 << 1;
        QTest::newRow("cancel only") << true << 0 << 0 << -1;
        QTest::newRow("others only") << false << 2 << -1 << 0;
        QTest::newRow("cancel and two others") << true << 2 << 0 << 1;
    }
    void buttonIndexes() {
        QFETCH(bool, withCancel);
        QFETCH(int, others);
        QFETCH(int, cancelIndex);
        QFETCH(int, firstOther);
        std::vector<Ref<NSString>> titles;
        for (int i = 0; i < others; ++i) titles.push_back(NSStr(QString("other %1").arg(i)));
        auto alert =
            std::make_shared<UIAlertView>(S("标题"), nullptr, nullptr, withCancel ? S("取消") : nullptr, titles);
        QCOMPARE(alert->cancelButtonIndex(), cancelIndex);
        QCOMPARE(alert->firstOtherButtonIndex(), firstOther);
        QCOMPARE(alert->numberOfButtons(), (withCancel ? 1 : 0) + others);
        if (withCancel) QCOMPARE(alert->buttonTitleAtIndex(0)->qString(), QString::fromUtf8("取消"));
        if (others) QCOMPARE(alert->buttonTitleAtIndex(firstOther)->qString(), QStringLiteral("other 0"));
        const NSInteger added = alert->addButtonWithTitle(S("more"));
        QCOMPARE(added, alert->numberOfButtons() - 1);
        QVERIFY(!alert->buttonTitleAtIndex(99));
    }

    void tappedButtonReachesDelegateAfterDismissal() {
        auto listener = std::make_shared<Listener>();
        auto alert = std::make_shared<UIAlertView>(S("输入余额"), nullptr, listener, S("取消"), std::vector{S("确定")});
        alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
        alert->textFieldAtIndex(0)->setKeyboardType(UIKeyboardTypeDecimalPad);
        alert->show();
        QCOMPARE(UIAlertView::visibleAlert(), alert);
        QCOMPARE(alert->widget()->parentWidget(), window_->widget());  // drawn inside the window
        QVERIFY(alert->textFieldAtIndex(0)->isFirstResponder());
        QCOMPARE(alert->textFieldAtIndex(0)->text()->qString(), QString());
        QTest::keyClicks(alert->textFieldAtIndex(0)->widget(), "12.5");

        auto ok = alert->buttonAtIndex(1);
        QCOMPARE(ok->currentTitle()->qString(), QString::fromUtf8("确定"));
        QTest::mouseClick(ok->widget(), Qt::LeftButton, {}, ok->widget()->rect().center());
        QCOMPARE(listener->calls, QStringList({"clicked 1", "will 1 1"}));  // did- comes later
        QVERIFY(!alert->widget()->isVisible());
        QTRY_COMPARE(listener->calls, QStringList({"clicked 1", "will 1 1", "did 1 0"}));
        QCOMPARE(listener->fieldText, QStringLiteral("12.5"));
    }

    void alertsQueueOneAtATime() {
        auto listener = std::make_shared<Listener>();
        auto first = std::make_shared<UIAlertView>(S("一"), nullptr, listener, S("知道了"));
        auto second = std::make_shared<UIAlertView>(S("二"), nullptr, listener, S("知道了"));
        first->show();
        second->show();
        second->show();  // already waiting: nothing more
        QCOMPARE(UIAlertView::visibleAlert(), first);
        QCOMPARE(UIAlertView::queuedAlertCount(), std::size_t(1));
        QVERIFY(!second->isVisible());
        first->dismissWithClickedButtonIndex(0, true);
        QTRY_COMPARE(UIAlertView::visibleAlert(), second);
        QCOMPARE(listener->calls, QStringList({"will 0 1", "did 0 0"}));
        QCOMPARE(UIAlertView::queuedAlertCount(), std::size_t(0));
        second->dismissWithClickedButtonIndex(0, false);
    }

    void shownAlertLivesOnAndForgetsAGoneDelegate() {
        auto listener = std::make_shared<Listener>();
        std::weak_ptr<UIAlertView> weak;
        {
            auto alert = std::make_shared<UIAlertView>(nullptr, S("该功能需要获得通讯录授权"), listener, S("知道了"));
            alert->show();
            weak = alert;
        }
        QVERIFY(!weak.expired());  // kept while it waits and while it shows
        QTRY_VERIFY(UIAlertView::visibleAlert() && UIAlertView::visibleAlert() == weak.lock());
        listener.reset();  // the delegate goes; no callback may reach it
        auto alert = weak.lock();
        QTest::mouseClick(alert->buttonAtIndex(0)->widget(), Qt::LeftButton, {},
                          alert->buttonAtIndex(0)->widget()->rect().center());
        alert.reset();
        QTRY_VERIFY(weak.expired());
    }

    void noTextFieldForDefaultStyle() {
        auto alert = std::make_shared<UIAlertView>(S("网络链接错误"), nullptr, nullptr, S("取消"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no text field"));
        QVERIFY(!alert->textFieldAtIndex(0));
    }
};

QTEST_MAIN(AlertsTest)
#include "tst_UIAlertView.moc"
