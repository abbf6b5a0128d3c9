// Navigation: the platform's order of appearance calls on push, pop and the back swipe.

#include "DataFolder.h"
#include "UIKit.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
std::vector<QString>* journal = nullptr;

class Screen : public UIViewController {
public:
    explicit Screen(QString name) : name_(std::move(name)) {}
    void viewDidLoad() override { log("viewDidLoad"); }
    void viewWillAppear(bool) override { log("viewWillAppear"); }
    void viewDidAppear(bool) override { log("viewDidAppear"); }
    void viewWillDisappear(bool) override { log("viewWillDisappear"); }
    void viewDidDisappear(bool) override { log("viewDidDisappear"); }

private:
    void log(const char* what) {
        if (journal) journal->push_back(name_ + QLatin1Char('.') + QLatin1String(what));
    }
    QString name_;
};
}  // namespace

class NavigationTest : public QObject {
    Q_OBJECT
private:
    DataFolder dataFolder_;
    std::vector<QString> log_;
    Ref<UIWindow> window_;
    Ref<UINavigationController> nav_;
    Ref<Screen> home_;

    QStringList taken() {
        QStringList out;
        for (const auto& s : log_) out << s;
        log_.clear();
        return out;
    }

private slots:
    void init() {
        journal = &log_;
        log_.clear();
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        home_ = std::make_shared<Screen>(QStringLiteral("home"));
        nav_ = std::make_shared<UINavigationController>(home_);
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }

    void cleanup() {
        journal = nullptr;
        nav_.reset();
        window_.reset();
        home_.reset();
    }

    void launchShowsRoot() {
        QCOMPARE(taken(), QStringList({"home.viewDidLoad", "home.viewWillAppear", "home.viewDidAppear"}));
        QVERIFY(home_->view()->window() == window_);
        QCOMPARE(home_->view()->frame(), CGRectMake(0, 64, 375, 603));
    }

    void pushAndPop_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("not animated") << false;
        QTest::newRow("animated") << true;
    }
    void pushAndPop() {
        QFETCH(bool, animated);
        taken();
        auto page = std::make_shared<Screen>(QStringLiteral("page"));
        nav_->pushViewController(page, animated);
        QCOMPARE(nav_->topViewController(), std::static_pointer_cast<UIViewController>(page));
        QTRY_VERIFY(!nav_->isTransitioning());
        QCOMPARE(taken(), QStringList({"page.viewDidLoad", "home.viewWillDisappear", "page.viewWillAppear",
                                       "home.viewDidDisappear", "page.viewDidAppear"}));
        QVERIFY(!home_->view()->superview());
        QCOMPARE(page->navigationController(), nav_);

        const auto popped = nav_->popViewControllerAnimated(animated);
        QCOMPARE(popped, std::static_pointer_cast<UIViewController>(page));
        QTRY_VERIFY(!nav_->isTransitioning());
        QCOMPARE(taken(), QStringList({"page.viewWillDisappear", "home.viewWillAppear", "page.viewDidDisappear",
                                       "home.viewDidAppear"}));
        QCOMPARE(nav_->viewControllers().size(), std::size_t(1));
        QVERIFY(!page->navigationController());
    }

    void abandonedBackSwipe() {
        auto page = std::make_shared<Screen>(QStringLiteral("page"));
        nav_->pushViewController(page, false);
        taken();
        QVERIFY(nav_->beginInteractivePop());
        nav_->updateInteractivePop(0.3);
        QCOMPARE(taken(), QStringList({"page.viewWillDisappear", "home.viewWillAppear"}));
        nav_->cancelInteractivePop();
        QCOMPARE(taken(), QStringList({"page.viewWillAppear", "home.viewWillDisappear", "page.viewDidAppear",
                                       "home.viewDidDisappear"}));
        QCOMPARE(nav_->topViewController(), std::static_pointer_cast<UIViewController>(page));
        QCOMPARE(page->view()->frame(), CGRectMake(0, 64, 375, 603));
        QVERIFY(!home_->view()->superview());
    }

    void finishedBackSwipe() {
        auto page = std::make_shared<Screen>(QStringLiteral("page"));
        nav_->pushViewController(page, false);
        taken();
        QVERIFY(nav_->beginInteractivePop());
        nav_->updateInteractivePop(0.8);
        nav_->finishInteractivePop();
        QCOMPARE(taken(), QStringList({"page.viewWillDisappear", "home.viewWillAppear", "page.viewDidDisappear",
                                       "home.viewDidAppear"}));
        QCOMPARE(nav_->topViewController(), std::static_pointer_cast<UIViewController>(home_));
    }

    // The back swipe with the mouse: a short drag from the left edge is abandoned, a long one pops.
    void edgeSwipe_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("pops");
        QTest::newRow("short drag") << 80 << false;
        QTest::newRow("long drag") << 260 << true;
    }
    void edgeSwipe() {
        QFETCH(int, distance);
        QFETCH(bool, pops);
        auto page = std::make_shared<Screen>(QStringLiteral("page"));
        nav_->pushViewController(page, false);
        QVERIFY(QTest::qWaitForWindowExposed(window_->widget()));
        taken();
        QWidget* w = window_->widget();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(4, 300));
        for (int x = 14; x <= 4 + distance; x += 10) QTest::mouseMove(w, QPoint(x, 300));
        QVERIFY(nav_->isTransitioning());
        QVERIFY(page->view()->frame().origin.x > 0);  // the page follows the finger
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(4 + distance, 300));
        QVERIFY(!nav_->isTransitioning());
        if (pops) {
            QCOMPARE(taken(), QStringList({"page.viewWillDisappear", "home.viewWillAppear", "page.viewDidDisappear",
                                           "home.viewDidAppear"}));
            QCOMPARE(nav_->topViewController(), std::static_pointer_cast<UIViewController>(home_));
        } else {
            QCOMPARE(taken(), QStringList({"page.viewWillDisappear", "home.viewWillAppear", "page.viewWillAppear",
                                           "home.viewWillDisappear", "page.viewDidAppear", "home.viewDidDisappear"}));
            QCOMPARE(nav_->topViewController(), std::static_pointer_cast<UIViewController>(page));
        }
        // A drag that does not start at the edge is no swipe.
        if (!pops) {
            QTest::mousePress(w, Qt::LeftButton, {}, QPoint(100, 300));
            QTest::mouseMove(w, QPoint(300, 300));
            QVERIFY(!nav_->isTransitioning());
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(300, 300));
            QVERIFY(taken().isEmpty());
        }
    }

    void pushDuringAnimatedPushFinishesTheFirst() {
        auto a = std::make_shared<Screen>(QStringLiteral("a"));
        auto b = std::make_shared<Screen>(QStringLiteral("b"));
        taken();
        nav_->pushViewController(a, true);
        nav_->pushViewController(b, true);
        QTRY_VERIFY(!nav_->isTransitioning());
        QCOMPARE(taken(),
                 QStringList({"a.viewDidLoad", "home.viewWillDisappear", "a.viewWillAppear", "home.viewDidDisappear",
                              "a.viewDidAppear", "b.viewDidLoad", "a.viewWillDisappear", "b.viewWillAppear",
                              "a.viewDidDisappear", "b.viewDidAppear"}));
        QCOMPARE(nav_->viewControllers().size(), std::size_t(3));
        QCOMPARE(nav_->popToRootViewControllerAnimated(false).size(), std::size_t(2));
        QCOMPARE(taken(), QStringList({"b.viewWillDisappear", "home.viewWillAppear", "b.viewDidDisappear",
                                       "home.viewDidAppear"}));  // a, never seen, hears nothing
        QVERIFY(!nav_->popViewControllerAnimated(false));        // the root stays
    }

    void barShowsTitleViewAndRightItem() {
        auto page = std::make_shared<Screen>(QStringLiteral("page"));
        auto titleView = std::make_shared<UIView>(CGRectMake(0, 0, 100, 24));
        page->navigationItem()->setTitleView(titleView);
        page->navigationItem()->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemTrash, nullptr, QString()));
        nav_->pushViewController(page, false);
        const auto bar = nav_->navigationBar();
        QCOMPARE(titleView->superview(), std::static_pointer_cast<UIView>(bar));
        QCOMPARE(titleView->frame(), CGRectMake(137.5, 10, 100, 24));
        QVERIFY(bar->rightButton());
        QVERIFY(bar->rightButton()->currentImage());  // the trash glyph
        QVERIFY(bar->rightButton()->frame().origin.x > 300);
        QVERIFY(!bar->titleLabel()->superview());
    }

    void backButtonTitleComesFromPreviousItem() {
        home_->navigationItem()->setBackBarButtonItem(
            std::make_shared<UIBarButtonItem>(NSStr("返回"), UIBarButtonItemStylePlain, nullptr, QString()));
        auto page = std::make_shared<Screen>(QStringLiteral("page"));
        page->setTitle(NSStr("页面"));
        nav_->pushViewController(page, false);
        const auto bar = nav_->navigationBar();
        QVERIFY(bar->isBackButtonShown());
        QCOMPARE(bar->backButtonTitle(), QStringLiteral("返回"));
        QCOMPARE(bar->titleLabel()->text()->qString(), QStringLiteral("页面"));
        // Tapping it pops.
        QTest::mouseClick(bar->backButton()->widget(), Qt::LeftButton);
        QTRY_COMPARE(nav_->viewControllers().size(), std::size_t(1));
    }
};

QTEST_MAIN(NavigationTest)
#include "tst_UINavigationController.moc"
