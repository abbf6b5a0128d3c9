// The whole application, offscreen: launched through UIApplicationMain with AppDelegate, its
// article list served by a real HTTP server on 127.0.0.1 whose answers the test chooses, and
// article pages by the sample content server. Then driven like a user.

#include "AppDelegate.h"
#include "DataFolder.h"
#include "HeaderCollectionReusableView.h"
#include "LaunchServices.h"
#include "MainViewController.h"
#include "MenuCollectionViewCell.h"
#include "ProgressIndicator.h"
#include "QuickAddBookViewController.h"
#include "SampleContentServer.h"
#include "ShareService.h"
#include "ShareSheet.h"
#include "WebViewController.h"
#include "YuEViewController.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// The content server's article-list address, answering what the test sets; it can hold its
// answer back until released.
class ListServer : public QObject {
public:
    QTcpServer server;
    int status = 200;
    QByteArray body = "[]";
    bool hold = false;
    int requests = 0;
    QByteArray lastRequest;
    std::vector<QTcpSocket*> waiting;

    ListServer() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    ++requests;
                    lastRequest = *buffer;
                    buffer->clear();
                    if (hold)
                        waiting.push_back(socket);
                    else
                        answer(socket);
                });
            }
        });
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }
    void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    void release() {
        hold = false;
        for (QTcpSocket* socket : waiting) answer(socket);
        waiting.clear();
    }
};

Ref<AppDelegate> appDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

Ref<UINavigationController> navigation() {
    return std::dynamic_pointer_cast<UINavigationController>(appDelegate()->window()->rootViewController());
}

void tap(const Ref<UIView>& view) {
    QTest::mouseClick(view->widget(), Qt::LeftButton, {}, view->widget()->rect().center());
}

QString text(const Ref<NSString>& s) { return s ? s->qString() : QStringLiteral("(nil)"); }

bool isWhite(const Ref<UIImage>& image) { return image && image->uprightImage().pixelColor(0, 0) == QColor(Qt::white); }

QByteArray articles(int n) {
    QByteArray json = "[";
    for (int i = 0; i < n; ++i) {
        if (i) json += ',';
        json += QStringLiteral("{\"title\":\"第%1篇\",\"urltitle\":\"http://127.0.0.1:1/a%1.html\",\"id\":%1}")
                    .arg(i)
                    .toUtf8();
    }
    return json + "]";
}

}  // namespace

class TestApplication : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    ListServer list_;
    SampleContentServer content_;
    Ref<MainViewController> home_;
    bool registeredBeforeLaunch_ = true;

    Ref<UICollectionView> grid() const { return home_->collectionView(); }

    Ref<MenuCollectionViewCell> tile(NSInteger section, NSInteger item) {
        grid()->layoutIfNeeded();
        const auto path = NSIndexPath::indexPathForItem(item, section);
        grid()->scrollToItemAtIndexPath(path, UICollectionViewScrollPositionNone, false);
        return std::dynamic_pointer_cast<MenuCollectionViewCell>(grid()->cellForItemAtIndexPath(path));
    }

    Ref<HeaderCollectionReusableView> header() {
        grid()->setContentOffset(CGPointMake(0, grid()->minimumContentOffsetY()));
        grid()->layoutIfNeeded();
        const auto headers = grid()->visibleSupplementaryViewsOfKind(UICollectionElementKindSectionHeader);
        return headers.empty() ? nullptr : std::dynamic_pointer_cast<HeaderCollectionReusableView>(headers.front());
    }

    // A new home screen, as after a fresh start, with the list server answering body.
    void relaunchHome(int status, const QByteArray& body) {
        while (navigation()->viewControllers().size() > 1) navigation()->popViewControllerAnimated(false);
        list_.status = status;
        list_.body = body;
        list_.requests = 0;
        ProgressIndicator::dismiss();
        home_ = std::make_shared<MainViewController>();
        appDelegate()->window()->setRootViewController(std::make_shared<UINavigationController>(home_));
        QTRY_COMPARE(list_.requests, 1);
    }

    // Pushes by tapping and gives the pushed screen once the push is over.
    Ref<UIViewController> pushedBy(const std::function<void()>& action) {
        const std::size_t depth = navigation()->viewControllers().size();
        action();
        const bool pushed = QTest::qWaitFor(
            [&] { return navigation()->viewControllers().size() == depth + 1 && !navigation()->isTransitioning(); },
            5000);
        return pushed ? navigation()->topViewController() : nullptr;
    }

    void back() {
        navigation()->popViewControllerAnimated(true);
        QTRY_VERIFY(navigation()->viewControllers().size() == 1 && !navigation()->isTransitioning());
        while (UIAlertView::visibleAlert()) {
            tap(UIAlertView::visibleAlert()->buttonAtIndex(0));
            QTest::qWait(20);
        }
    }

private slots:
    void initTestCase() {
        qputenv("QUORVEL_ContentServerRoot", list_.root().toUtf8());
        NSBundle::mainBundle().reload();
        UIView::setAnimationsEnabled(false);
        QVERIFY(content_.listen());
        list_.hold = true;
        list_.body = articles(3);

        registeredBeforeLaunch_ = ShareService::registeredAppKey() != nullptr;
        static char name[] = "quorvel";
        static char* argv[] = {name, nullptr};
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCOMPARE(UIApplicationMain(1, argv, nullptr, NSStringFromClass<AppDelegate>()), 0);
        home_ = std::dynamic_pointer_cast<MainViewController>(navigation()->viewControllers().front());
        QVERIFY(home_);
    }

    void cleanupTestCase() {
        LaunchServices::releaseSingleInstance();
        // As UIApplicationMain does when it owns the application object: the screens go first.
        home_.reset();
        UIApplication::sharedApplication()->setDelegate(nullptr);
    }

    void launchBuildsTheWindowOverTheHomeScreen() {
        QVERIFY(!registeredBeforeLaunch_);
        QCOMPARE(text(ShareService::registeredAppKey()),
                 NSBundle::mainBundle().stringForKey(QStringLiteral("ShareServiceAppKey")));
        QCOMPARE(text(ShareService::registeredWXAppId()),
                 NSBundle::mainBundle().stringForKey(QStringLiteral("WeChatAppId")));
        QVERIFY(!ShareService::registeredWXDefaultURL() || ShareService::registeredWXDefaultURL()->length() == 0);
        const auto window = appDelegate()->window();
        QVERIFY(window->isKeyWindow());
        QVERIFY(window->widget()->isVisible());
        QCOMPARE(window->frame(), UIScreen::mainScreen()->bounds());
        QCOMPARE(navigation()->viewControllers().size(), std::size_t(1));
        QVERIFY(home_->isViewLoaded());
    }

    void beforeTheAnswerTheToolsAndTheHeaderShow() {
        QTRY_COMPARE(list_.requests, 1);
        QCOMPARE(grid()->numberOfSections(), 2);
        QCOMPARE(grid()->numberOfItemsInSection(0), 2);
        QCOMPARE(grid()->numberOfItemsInSection(1), 0);
        QVERIFY(header());
        const auto green = UIColor::colorWithRed(92 / 255.0, 200 / 255.0, 40 / 255.0, 1);
        const auto first = tile(0, 0);
        const auto second = tile(0, 1);
        QCOMPARE(text(first->lb()->text()), QStringLiteral("快速加粉"));
        QCOMPARE(first->iv()->image(), UIImage::imageNamed(NSStr("快速加粉")));
        QCOMPARE(text(second->lb()->text()), QStringLiteral("装B神器"));
        QCOMPARE(second->iv()->image(), UIImage::imageNamed(NSStr("zhuangbi")));
        QVERIFY(first->bacView()->backgroundColor()->isEqual(*green));
        QVERIFY(second->bacView()->backgroundColor()->isEqual(*green));
        // The request: a POST to the list address, without parameters or body.
        QVERIFY(list_.lastRequest.startsWith("POST /index.php?r=article/App HTTP/1.1\r\n"));
        QVERIFY(!list_.lastRequest.toLower().contains("content-length: ") ||
                list_.lastRequest.toLower().contains("content-length: 0"));
        list_.release();
        QTRY_COMPARE(grid()->numberOfItemsInSection(1), 2);
    }

    void sizesOnThePhoneScreen() {
        QCOMPARE(UIScreen::mainScreen()->bounds().size, CGSizeMake(375, 667));
        QCOMPARE(grid()->frame(), CGRectMake(0, 0, 375, 603));
        QCOMPARE(grid()->contentInset(), UIEdgeInsetsMake(20, 0, 0, 0));
        const auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(grid()->collectionViewLayout());
        QCOMPARE(layout->sectionInset(), UIEdgeInsetsMake(10, 0, 0, 0));
        QCOMPARE(layout->minimumLineSpacing(), 0.0);
        QCOMPARE(layout->minimumInteritemSpacing(), 0.0);
        const auto frame = [this](NSInteger s, NSInteger i) {
            return grid()->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(i, s))->frame();
        };
        const auto headerFrame = grid()
                                     ->layoutAttributesForSupplementaryElementOfKind(
                                         UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItem(0, 0))
                                     ->frame();
        QCOMPARE(headerFrame, CGRectMake(0, 0, 375, 93.75));
        QCOMPARE(frame(0, 0), CGRectMake(0, 103.75, 187.5, 187.5));
        QCOMPARE(frame(0, 1), CGRectMake(187.5, 103.75, 187.5, 187.5));
        QCOMPARE(frame(1, 0), CGRectMake(0, 301.25, 187.5, 150));
        QCOMPARE(frame(1, 1), CGRectMake(187.5, 301.25, 187.5, 150));
        // On screen the grid starts under the bar, the content under its 20-point inset.
        QCOMPARE(grid()->contentOffset().y, -20.0);
        QCOMPARE(grid()->widget()->mapTo(appDelegate()->window()->widget(), QPoint(0, 0)), QPoint(0, 64));
    }

    void aListOfNItems_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("3 items") << 3;
        QTest::newRow("13 items") << 13;
        QTest::newRow("40 items") << 40;
    }

    void aListOfNItems() {
        QFETCH(int, n);
        relaunchHome(200, articles(n));
        QTRY_COMPARE(grid()->numberOfItemsInSection(1), n - 1);
        const auto blue = UIColor::colorWithRed(50 / 255.0, 132 / 255.0, 250 / 255.0, 1);
        for (int r : {0, n / 2, n - 2}) {
            const auto cell = tile(1, r);
            QVERIFY(cell);
            QCOMPARE(text(cell->lb()->text()), QStringLiteral("第%1篇").arg(r));
            QVERIFY(cell->bacView()->backgroundColor()->isEqual(*blue));
            // "cell_2" onwards; past the last picture of the package the tile has none.
            QCOMPARE(cell->iv()->image(), UIImage::imageNamed(NSStr(QStringLiteral("cell_%1").arg(r + 2))));
            QCOMPARE(bool(cell->iv()->image()), r + 2 <= 17);
            const auto page = std::dynamic_pointer_cast<WebViewController>(pushedBy([&] { tap(cell); }));
            QVERIFY(page);
            QCOMPARE(text(page->urlStr()), QStringLiteral("http://127.0.0.1:1/a%1.html").arg(r));
            QCOMPARE(text(page->urlTitle()), QStringLiteral("第%1篇").arg(r));
            back();
        }
        const auto page = std::dynamic_pointer_cast<WebViewController>(pushedBy([&] { tap(header()->rightBtn()); }));
        QCOMPARE(text(page->urlTitle()), QStringLiteral("第%1篇").arg(n - 1));
        back();
    }

    void listsWithoutArticleTiles_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("learnTitle");
        QTest::addColumn<bool>("failed");
        QTest::newRow("one item") << 200
                                  << QByteArray("[{\"title\":\"只有一篇\",\"urltitle\":\"http://127.0.0.1:1/x.html\"}]")
                                  << QStringLiteral("只有一篇") << false;
        QTest::newRow("empty list") << 200 << QByteArray("[]") << QStringLiteral("(nil)") << false;
        QTest::newRow("an object") << 200 << QByteArray("{\"title\":\"x\"}") << QStringLiteral("(nil)") << false;
        QTest::newRow("a number") << 200 << QByteArray("42") << QStringLiteral("(nil)") << false;
        QTest::newRow("no JSON") << 200 << QByteArray("<html>oops</html>") << QStringLiteral("(nil)") << false;
        QTest::newRow("server error") << 500 << QByteArray("[{\"title\":\"a\"},{\"title\":\"b\"}]")
                                      << QStringLiteral("(nil)") << true;
    }

    void listsWithoutArticleTiles() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, learnTitle);
        QFETCH(bool, failed);
        relaunchHome(status, body);
        if (failed) {
            QTRY_COMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Error);
            QCOMPARE(text(ProgressIndicator::currentStatus()), QStringLiteral("网络不可用"));
            QVERIFY(!home_->dataArray());
        } else {
            QTRY_VERIFY(home_->dataArray());
        }
        QCOMPARE(grid()->numberOfItemsInSection(1), 0);
        QCOMPARE(grid()->numberOfItemsInSection(0), 2);
        const auto page = std::dynamic_pointer_cast<WebViewController>(pushedBy([&] { tap(header()->rightBtn()); }));
        QCOMPARE(text(page->urlTitle()), learnTitle);
        back();
        // Never asked again during the run.
        QTest::qWait(300);
        QCOMPARE(list_.requests, 1);
    }

    void theBarTurnsWhiteOnEveryReturnAndEveryPushedScreenSaysBack() {
        relaunchHome(200, articles(2));
        QTRY_COMPARE(grid()->numberOfItemsInSection(1), 1);
        const auto bar = navigation()->navigationBar();
        QVERIFY(isWhite(bar->backgroundImageForBarMetrics(UIBarMetricsDefault)));
        QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleDefault);
        QCOMPARE(text(home_->navigationItem()->backBarButtonItem()->title()), QStringLiteral("返回"));
        const std::vector<std::function<void()>> openers = {[&] { tap(tile(0, 0)); }, [&] { tap(tile(0, 1)); },
                                                            [&] { tap(tile(1, 0)); },
                                                            [&] { tap(header()->rightBtn()); }};
        for (const auto& open : openers) {
            const auto screen = pushedBy(open);
            QVERIFY(std::dynamic_pointer_cast<SSViewController>(screen));
            QCOMPARE(bar->backButtonTitle(), QStringLiteral("返回"));
            QVERIFY(!isWhite(bar->backgroundImageForBarMetrics(UIBarMetricsDefault)));
            QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleLightContent);
            back();
            QVERIFY(isWhite(bar->backgroundImageForBarMetrics(UIBarMetricsDefault)));
            QCOMPARE(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyleDefault);
            // The base screen's white buttons and title stay.
            QVERIFY(bar->tintColor()->isEqual(*UIColor::whiteColor()));
        }
    }

    void theToolsOpenTheirScreens() {
        relaunchHome(200, articles(2));
        QVERIFY(std::dynamic_pointer_cast<QuickAddBookViewController>(pushedBy([&] { tap(tile(0, 0)); })));
        back();
        QVERIFY(std::dynamic_pointer_cast<YuEViewController>(pushedBy([&] { tap(tile(0, 1)); })));
        back();
    }

    void aSampleArticleOpensInThePage() {
        QByteArray body = "[";
        const auto sample = content_.articles();
        for (int i = 0; i < sample.size(); ++i) {
            if (i) body += ',';
            body += "{\"title\":\"" + sample[i].title.toUtf8() + "\",\"urltitle\":\"" +
                    (content_.rootUrl().toString() + "articles/" + sample[i].fileName).toUtf8() + "\"}";
        }
        relaunchHome(200, body + "]");
        QTRY_COMPARE(grid()->numberOfItemsInSection(1), NSInteger(sample.size() - 1));
        const auto page = std::dynamic_pointer_cast<WebViewController>(pushedBy([&] { tap(tile(1, 1)); }));
        QCOMPARE(text(page->navigationItem()->title()), sample[1].title);
        QCOMPARE(ProgressIndicator::currentForm(), ProgressIndicator::Form::Spinner);
        QTRY_COMPARE_WITH_TIMEOUT(ProgressIndicator::currentForm(), ProgressIndicator::Form::Hidden, 20000);
        QVERIFY(!UIAlertView::visibleAlert());
        back();
    }

    void oneShareSheetPerTapAfterTheHeaderWasHandedOutAgain() {
        relaunchHome(200, articles(30));
        QTRY_COMPARE(grid()->numberOfItemsInSection(1), 29);
        // Scroll the header out of sight and back, several times: it is handed out each time.
        for (int i = 0; i < 4; ++i) {
            grid()->setContentOffset(CGPointMake(0, grid()->maximumContentOffsetY()));
            QVERIFY(grid()->visibleSupplementaryViewsOfKind(UICollectionElementKindSectionHeader).empty());
            QVERIFY(header());
        }
        const auto h = header();
        QCOMPARE(h->leftBtn()->actionsForTarget(home_, UIControlEventTouchUpInside), std::vector<SEL>{"share"});
        QCOMPARE(h->rightBtn()->actionsForTarget(home_, UIControlEventTouchUpInside), std::vector<SEL>{"learn"});
        const auto overlaysBefore = appDelegate()->window()->overlays().size();
        tap(h->leftBtn());
        QTRY_VERIFY(ShareSheet::isSheetVisible());
        QCOMPARE(appDelegate()->window()->overlays().size(), overlaysBefore + 1);
        QCOMPARE(text(ShareSheet::sheetAppKey()),
                 NSBundle::mainBundle().stringForKey(QStringLiteral("ShareServiceAppKey")));
        QCOMPARE(text(ShareService::shareData()->extConfig()->wechatSessionData()->url()),
                 NSBundle::mainBundle().stringForKey(QStringLiteral("AppStoreLink")));
        QCOMPARE(text(ShareService::shareData()->extConfig()->wechatSessionData()->title()), QStringLiteral("Quorvel"));
        // One page per tap of learn, too.
        const auto page = pushedBy([&] { tap(h->rightBtn()); });
        QTest::qWait(200);
        QCOMPARE(navigation()->viewControllers().size(), std::size_t(2));
        QCOMPARE(navigation()->topViewController(), page);
        back();
    }

    void urlsOpenedIntoTheApplication_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("exitCode");
        const QString wechat = NSBundle::mainBundle().stringForKey(QStringLiteral("WeChatAppId"));
        QTest::newRow("WeChat coming back") << wechat + QStringLiteral("://platformId=wechat") << 0;
        QTest::newRow("another scheme") << QStringLiteral("quorvel-unknown://anything") << 1;
        QTest::newRow("a web address") << QStringLiteral("https://example.com/") << 1;
    }

    // A second start of the program hands its URL to this running instance, whose delegate
    // passes it to the share service; the second start ends with the answer.
    void urlsOpenedIntoTheApplication() {
        QFETCH(QString, url);
        QFETCH(int, exitCode);
        QProcess second;
        second.start(QStringLiteral(QUORVEL_EXECUTABLE), {url});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        if (second.state() != QProcess::NotRunning) second.kill();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), exitCode);
        // Straight to the delegate too: the answer is the share service's.
        const auto nsurl = NSURL::URLWithString(url);
        QCOMPARE(appDelegate()->applicationOpenURLSourceApplicationAnnotation(UIApplication::sharedApplication(), nsurl,
                                                                              nullptr, nullptr),
                 exitCode == 0);
        // The running application is untouched.
        QCOMPARE(navigation()->viewControllers().front(), Ref<UIViewController>(home_));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_Application.moc"
