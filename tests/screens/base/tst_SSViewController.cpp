// The base screen: the black bar style on load and on every appearance, over a home screen that
// turns the bar white; the progress indicator gone when the screen leaves; and a picture of it.

#include "DataFolder.h"
#include "MyCustomImage.h"
#include "ProgressIndicator.h"
#include "SSViewController.h"

#include <QDir>
#include <QtTest>

namespace {
// Stands in for the home screen: white bar and dark status bar each time it is about to appear.
class HomeScreen : public UIViewController {
public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::colorWithRed(238 / 255.0, 235 / 255.0, 236 / 255.0, 1));
        navigationItem()->setTitle(NSStr("Quorvel"));
        navigationItem()->setBackBarButtonItem(
            std::make_shared<UIBarButtonItem>(NSStr("返回"), UIBarButtonItemStylePlain, nullptr, QString()));
    }
    void viewWillAppear(bool animated) override {
        UIViewController::viewWillAppear(animated);
        navigationController()->navigationBar()->setBackgroundImage(
            MyCustomImage::imageWithColor(UIColor::whiteColor()), UIBarMetricsDefault);
        UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleDefault);
    }
};

class Page : public SSViewController {
public:
    Ref<UIImage> barImageAfterLoad;
    void viewDidLoad() override {
        SSViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::whiteColor());
        navigationItem()->setTitle(NSStr("快速加粉"));
        if (auto nav = navigationController())
            barImageAfterLoad = nav->navigationBar()->backgroundImageForBarMetrics(UIBarMetricsDefault);
    }
};

QRgb barPixel(const Ref<UINavigationBar>& bar) {
    const auto image = bar->backgroundImageForBarMetrics(UIBarMetricsDefault);
    return image ? image->CGImage()->qImage().pixel(0, 0) : 0;
}

bool isWhite(const Ref<UIColor>& c) { return c && c->isEqual(*UIColor::whiteColor()); }
}  // namespace

class SSViewControllerTest : public QObject {
    Q_OBJECT
    DataFolder dataFolder_;
    Ref<UIWindow> window_;
    Ref<UINavigationController> nav_;
    Ref<HomeScreen> home_;

    void checkBlackStyle() {
        const auto bar = nav_->navigationBar();
        QCOMPARE(barPixel(bar), qRgba(0, 0, 0, 255));
        QVERIFY(isWhite(bar->tintColor()));
        QVERIFY(isWhite(as<UIColor>(bar->titleTextAttributes()->objectForKey(
            std::static_pointer_cast<NSObject>(NSForegroundColorAttributeName)))));
        QCOMPARE(bar->titleTextAttributes()->count(), NSUInteger(1));
        QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleLightContent);
    }

private slots:
    void init() {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        home_ = std::make_shared<HomeScreen>();
        nav_ = std::make_shared<UINavigationController>(home_);
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }
    void cleanup() {
        ProgressIndicator::dismiss();
        nav_.reset();
        home_.reset();
        window_.reset();
    }

    void blackBarAfterWhiteBar() {
        QCOMPARE(barPixel(nav_->navigationBar()), qRgba(255, 255, 255, 255));
        QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleDefault);
        for (int round = 0; round < 2; ++round) {
            auto page = std::make_shared<Page>();
            nav_->pushViewController(page, true);
            QTRY_VERIFY(!nav_->isTransitioning());
            checkBlackStyle();
            // Already styled when the view loaded, with an image of its own; again on appearing.
            QVERIFY(page->barImageAfterLoad);
            QCOMPARE(page->barImageAfterLoad->CGImage()->qImage().pixel(0, 0), qRgba(0, 0, 0, 255));
            QVERIFY(page->barImageAfterLoad !=
                    nav_->navigationBar()->backgroundImageForBarMetrics(UIBarMetricsDefault));
            QVERIFY(!page->automaticallyAdjustsScrollViewInsets());
            nav_->popViewControllerAnimated(true);
            QTRY_VERIFY(!nav_->isTransitioning());
            // Home turns the background white and the status bar dark; tint and title stay white.
            QCOMPARE(barPixel(nav_->navigationBar()), qRgba(255, 255, 255, 255));
            QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleDefault);
            QVERIFY(isWhite(nav_->navigationBar()->tintColor()));
        }
    }

    void abandonedBackSwipeRestylesTheBar() {
        auto page = std::make_shared<Page>();
        nav_->pushViewController(page, false);
        QVERIFY(nav_->beginInteractivePop());  // home's viewWillAppear turns the bar white
        QCOMPARE(barPixel(nav_->navigationBar()), qRgba(255, 255, 255, 255));
        nav_->cancelInteractivePop();  // the page comes on screen again
        checkBlackStyle();
    }

    void indicatorGoneWhenLeaving_data() {
        QTest::addColumn<int>("form");
        QTest::newRow("spinner") << 0;
        QTest::newRow("spinner with text") << 1;
        QTest::newRow("success still showing") << 2;
        QTest::newRow("error still showing") << 3;
        QTest::newRow("nothing showing") << 4;
    }
    void indicatorGoneWhenLeaving() {
        QFETCH(int, form);
        auto page = std::make_shared<Page>();
        nav_->pushViewController(page, false);
        switch (form) {
            case 0:
                ProgressIndicator::show();
                break;
            case 1:
                ProgressIndicator::showWithStatus(NSStr("快速加粉"));
                break;
            case 2:
                ProgressIndicator::showSuccessWithStatus(NSStr("写入完成"));
                break;
            case 3:
                ProgressIndicator::showErrorWithStatus(NSStr("请设置生成数目"));
                break;
            default:
                break;
        }
        QCOMPARE(ProgressIndicator::isVisible(), form != 4);
        nav_->popViewControllerAnimated(true);
        QVERIFY(!ProgressIndicator::isVisible());  // gone as soon as the page starts to leave
        QTRY_VERIFY(!nav_->isTransitioning());
        QVERIFY(!ProgressIndicator::isVisible());
    }

    void outsideANavigationControllerOnlyTheStatusBar() {
        UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleDefault);
        auto page = std::make_shared<Page>();
        window_->setRootViewController(page);
        QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleLightContent);
        QVERIFY(!page->navigationController());
    }

    // A picture for reviewers: a base screen pushed over the home screen, inside the window.
    void look() {
        auto page = std::make_shared<Page>();
        nav_->pushViewController(page, false);
        QCoreApplication::processEvents();
        const QImage shot = window_->widget()->grab().toImage();
        QCOMPARE(shot.size(), QSize(375, 667));
        // Black under the status bar and across the bar; white glyphs of the clock, back button and title.
        QCOMPARE(QColor(shot.pixel(2, 2)), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(2, 40)), QColor(Qt::black));
        const auto whiteIn = [&](QRect r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) n += qGray(shot.pixel(x, y)) > 200;
            return n;
        };
        QVERIFY2(whiteIn(QRect(160, 2, 55, 16)) > 10, "clock");
        QVERIFY2(whiteIn(QRect(8, 26, 20, 32)) > 10, "back chevron");
        QVERIFY2(whiteIn(QRect(30, 26, 40, 32)) > 20, "back title");
        QVERIFY2(whiteIn(QRect(140, 26, 95, 32)) > 20, "title");
        QCOMPARE(nav_->navigationBar()->backButtonTitle(), QStringLiteral("返回"));
        const QString dir = qEnvironmentVariable("QUORVEL_LOOK_DIR", QDir::currentPath() + "/look");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(shot.save(dir + "/base-screen.png"));
        qInfo("look: %s", qPrintable(dir + "/base-screen.png"));
    }
};

QTEST_MAIN(SSViewControllerTest)
#include "tst_SSViewController.moc"
