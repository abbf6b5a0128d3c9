// Navigation: the platform's order of appearance calls on push, pop and the back swipe.

#include "UIKit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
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
    QTemporaryDir dataDir_;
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
    void initTestCase() { qputenv("QUORVEL_DATA_DIR", dataDir_.path().toUtf8()); }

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
#include "tst_navigation.moc"
