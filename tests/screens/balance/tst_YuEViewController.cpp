// The wallet look-alike page pushed on a navigation controller, driven like a user: the alert
// it opens on every appearance and tap, and what the label shows for what is typed.

#include "DataFolder.h"
#include "YuEViewController.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QtTest>

class TestYuEViewController : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    Ref<UIWindow> window_;
    Ref<UINavigationController> navigation_;
    Ref<YuEViewController> page_;

    static void tap(const Ref<UIView>& view) {
        QTest::mouseClick(view->widget(), Qt::LeftButton, {}, view->widget()->rect().center());
    }

    // Answers the alert on screen: types text (if any) and taps the button.
    static void answer(const QString& text, NSInteger button) {
        QTRY_VERIFY(UIAlertView::visibleAlert());
        const auto alert = UIAlertView::visibleAlert();
        auto* field = qobject_cast<QLineEdit*>(alert->textFieldAtIndex(0)->widget());
        QVERIFY(field);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
        tap(alert->buttonAtIndex(button));
        QTRY_VERIFY(!UIAlertView::visibleAlert());
        // The delegate hears of the dismissal at the next turn of the run loop.
        QTest::qWait(20);
    }

    QString amount() const { return page_->lb()->text() ? page_->lb()->text()->qString() : QString(); }

private slots:
    void initTestCase() { UIView::setAnimationsEnabled(false); }

    void init() {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        navigation_ = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        page_ = std::make_shared<YuEViewController>();
        navigation_->pushViewController(page_, true);
    }

    void cleanup() {
        while (const auto alert = UIAlertView::visibleAlert()) {
            tap(alert->buttonAtIndex(0));
            QTRY_VERIFY(UIAlertView::visibleAlert() != alert);
        }
        page_.reset();
        navigation_.reset();
        window_.reset();
    }

    void theAlertAsksForTheAmountOnAppearing() {
        QTRY_VERIFY(UIAlertView::visibleAlert());
        const auto alert = UIAlertView::visibleAlert();
        QCOMPARE(alert->title()->qString(), QStringLiteral("输入余额"));
        QVERIFY(!alert->message());
        QCOMPARE(alert->numberOfButtons(), 2);
        QCOMPARE(alert->buttonTitleAtIndex(0)->qString(), QStringLiteral("取消"));
        QCOMPARE(alert->buttonTitleAtIndex(1)->qString(), QStringLiteral("确定"));
        QCOMPARE(alert->alertViewStyle(), UIAlertViewStylePlainTextInput);
        QCOMPARE(alert->textFieldAtIndex(0)->keyboardType(), UIKeyboardTypeDecimalPad);
        QCOMPARE(alert->textFieldAtIndex(0)->text() ? alert->textFieldAtIndex(0)->text()->qString() : QString(),
                 QString());
        QCOMPARE(UIAlertView::queuedAlertCount(), std::size_t(0));
        // The bar is the base screen's black one, with the page's title view and its button.
        QCOMPARE(page_->navigationItem()->rightBarButtonItem()->title()->qString(), QStringLiteral("零钱明细"));
        QCOMPARE(page_->navigationItem()->rightBarButtonItem()->style(), UIBarButtonItemStyleBordered);
        QVERIFY(page_->navigationItem()->titleView());
        QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleLightContent);
    }

    void confirmedAmountsShowAsMoney_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QStringLiteral("￥0.00");
        QTest::newRow("12.5") << QStringLiteral("12.5") << QStringLiteral("￥12.50");
        QTest::newRow("0.125, a half to even") << QStringLiteral("0.125") << QStringLiteral("￥0.12");
        QTest::newRow("999999.99 through single precision")
            << QStringLiteral("999999.99") << QStringLiteral("￥1000000.00");
        QTest::newRow("12,5: the comma ends the number") << QStringLiteral("12,5") << QStringLiteral("￥12.00");
        QTest::newRow("3.14abc") << QStringLiteral("3.14abc") << QStringLiteral("￥3.14");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("￥0.00");
        QTest::newRow("leading blank") << QStringLiteral(" 7") << QStringLiteral("￥7.00");
        QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("￥-5.00");
        QTest::newRow("0.375, a half away from the even digit") << QStringLiteral("0.375") << QStringLiteral("￥0.38");
        QTest::newRow("2.675 lies below its text") << QStringLiteral("2.675") << QStringLiteral("￥2.67");
        QTest::newRow("past single precision") << QStringLiteral("1e39") << QStringLiteral("￥inf");
        QTest::newRow("past double precision") << QStringLiteral("1e999") << QStringLiteral("￥inf");
        QTest::newRow("negative, past the range") << QStringLiteral("-1e999") << QStringLiteral("￥-inf");
        QTest::newRow("below the range") << QStringLiteral("1e-999") << QStringLiteral("￥0.00");
    }

    void confirmedAmountsShowAsMoney() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        answer(typed, 1);
        QCOMPARE(amount(), shown);
    }

    // The amount label keeps its interface file's settings: one line of bold 40-point text,
    // centred, an amount wider than the page cut with "…" at its end.
    void theAmountFollowsItsInterfaceFile() {
        const Ref<UILabel> label = page_->lb();
        QCOMPARE(label->numberOfLines(), NSInteger(1));
        QCOMPARE(label->lineBreakMode(), NSLineBreakByTruncatingTail);
        QCOMPARE(label->textAlignment(), NSTextAlignmentCenter);
        QCOMPARE(label->font()->pointSize(), 40.0);
        QVERIFY(label->font()->isBold());
        QCOMPARE(label->displayedLines(), QStringList{QStringLiteral("￥0.00")});

        answer(QStringLiteral("-3e38"), 1);
        QVERIFY(amount().startsWith(QStringLiteral("￥-3000000005")));
        QVERIFY(amount().endsWith(QStringLiteral(".00")));
        const QStringList shown = label->displayedLines();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith(QStringLiteral("￥-")));
        QVERIFY(shown.first().endsWith(QStringLiteral("…")));
        QVERIFY(amount().startsWith(shown.first().chopped(1)));
        const QFontMetricsF metrics(label->font()->qFont());
        QVERIFY(metrics.horizontalAdvance(shown.first()) <= label->bounds().size.width);
    }

    void cancellingLeavesTheLabel() {
        const QString before = amount();
        answer(QStringLiteral("42"), 0);
        QCOMPARE(amount(), before);
        // A tap on the page asks again; this time the amount is taken.
        tap(page_->view());
        answer(QStringLiteral("42"), 1);
        QCOMPARE(amount(), QStringLiteral("￥42.00"));
        tap(page_->view());
        answer(QStringLiteral("7"), 0);
        QCOMPARE(amount(), QStringLiteral("￥42.00"));
    }

    void theRightBarButtonDoesNothing() {
        answer(QStringLiteral("1"), 1);
        UIApplication::sharedApplication()->sendAction(page_->navigationItem()->rightBarButtonItem()->action(),
                                                       page_->navigationItem()->rightBarButtonItem()->target(),
                                                       nullptr);
        QTest::qWait(50);
        QVERIFY(!UIAlertView::visibleAlert());
        QCOMPARE(amount(), QStringLiteral("￥1.00"));
        QCOMPARE(navigation_->topViewController(), Ref<UIViewController>(page_));
    }

    void anAbandonedBackSwipeAsksAgain() {
        answer(QStringLiteral("3"), 1);
        QVERIFY(navigation_->beginInteractivePop());
        navigation_->updateInteractivePop(0.3);
        navigation_->cancelInteractivePop();
        QTRY_VERIFY(UIAlertView::visibleAlert());
        QCOMPARE(UIAlertView::queuedAlertCount(), std::size_t(0));
        answer(QString(), 0);
        QCOMPARE(amount(), QStringLiteral("￥3.00"));
    }
};

QTEST_MAIN(TestYuEViewController)
#include "tst_YuEViewController.moc"
