// The progress indicator: its forms, its place in the window and the success/error hide delays.

#include "DataFolder.h"
#include "ProgressIndicator.h"
#include "UIKit.h"

#include <QtTest>

namespace {
Ref<NSString> S(const QString& text) { return NSStr(text); }

QWidget* indicatorWidget(const Ref<UIWindow>& window) {
    const auto overlays = window->overlays();
    return overlays.empty() ? nullptr : overlays.back();
}
}  // namespace

class ProgressIndicatorTest : public QObject {
    Q_OBJECT
    DataFolder dataFolder_;
    Ref<UIWindow> window_;

private slots:
    void cleanup() { ProgressIndicator::dismiss(); }

    // Before any window exists the indicator is still shown, as a window of its own.
    void showsWithoutAWindow() {
        ProgressIndicator::show();
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Spinner);
        ProgressIndicator::dismiss();
        QVERIFY(!ProgressIndicator::isVisible());
    }

    void makeWindow() {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window_->setRootViewController(std::make_shared<UIViewController>());
        window_->makeKeyAndVisible();
    }

    void spinnerWithAndWithoutText() {
        ProgressIndicator::showWithStatus(S("快速加粉"));
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Spinner);
        QCOMPARE(ProgressIndicator::currentStatus()->qString(), QStringLiteral("快速加粉"));
        QWidget* hud = indicatorWidget(window_);
        QVERIFY(hud && hud->isVisible());
        QVERIFY(hud->testAttribute(Qt::WA_TransparentForMouseEvents));  // the screen stays usable
        QCOMPARE(ProgressIndicator::remainingDisplayTime(), -1.0);      // a spinner stays
        ProgressIndicator::show();
        QVERIFY(!ProgressIndicator::currentStatus());
        // It lies above what the window shows: its box is drawn over the screen's middle.
        window_->rootViewController()->view()->setBackgroundColor(UIColor::whiteColor());
        const QImage shot = window_->widget()->grab().toImage();
        QVERIFY(qGray(shot.pixel(187, 333)) < 100);
        ProgressIndicator::dismiss();
        QVERIFY(!ProgressIndicator::isVisible());
        QVERIFY(!hud->isVisible());
        ProgressIndicator::dismiss();  // nothing showing: nothing happens
    }

    void hideDelay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNil");
        QTest::addColumn<double>("seconds");
        QTest::newRow("nil") << QString() << true << 1.0;
        QTest::newRow("empty") << "" << false << 1.0;
        QTest::newRow("写入完成") << "写入完成" << false << 1.16;
        QTest::newRow("网络不可用") << "网络不可用" << false << 1.2;
        QTest::newRow("请设置生成数目") << "请设置生成数目" << false << 1.28;
        QTest::newRow("surrogate pair counts two") << QString::fromUtf8("\xF0\x9F\x98\x80") << false << 1.08;
    }
    void hideDelay() {
        QFETCH(QString, text);
        QFETCH(bool, isNil);
        QFETCH(double, seconds);
        const Ref<NSString> status = isNil ? nullptr : S(text);
        QVERIFY(qFuzzyCompare(ProgressIndicator::displayDurationForStatus(status), seconds));
        for (bool success : {true, false}) {
            success ? ProgressIndicator::showSuccessWithStatus(status) : ProgressIndicator::showErrorWithStatus(status);
            QCOMPARE(ProgressIndicator::currentForm(),
                     success ? ProgressIndicator::Form::Success : ProgressIndicator::Form::Error);
            const double left = ProgressIndicator::remainingDisplayTime();
            QVERIFY2(left > seconds - 0.1 && left <= seconds + 0.001, qPrintable(QString::number(left)));
        }
    }

    void messageHidesItself() {
        const auto text = S("该功能需要获得通讯录授权该功能需要获得通讯录授权");  // 24 characters: 1.96 s
        ProgressIndicator::showErrorWithStatus(text);
        QTest::qWait(900);
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Error);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressIndicator::isVisible(), 3000);
        QVERIFY(!indicatorWidget(window_) || !indicatorWidget(window_)->isVisible());
    }

    void newFormReplacesTheOld() {
        ProgressIndicator::showSuccessWithStatus(S("删除成功"));
        ProgressIndicator::showWithStatus(S("快速加粉"));
        // The spinner that replaced the message is not hidden by the message's timer.
        QCOMPARE(ProgressIndicator::remainingDisplayTime(), -1.0);
        QTest::qWait(1300);
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Spinner);
    }

    void dismissStopsAPendingHide() {
        ProgressIndicator::showSuccessWithStatus(S("写入完成"));
        ProgressIndicator::dismiss();
        QVERIFY(!ProgressIndicator::isVisible());
        QCOMPARE(ProgressIndicator::remainingDisplayTime(), -1.0);
    }
};

QTEST_MAIN(ProgressIndicatorTest)
#include "tst_ProgressIndicator.moc"
