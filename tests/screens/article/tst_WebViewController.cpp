// The article page pushed as the home screen pushes it, against the sample content server:
// its title, the spinner until the page has loaded, the alert when a load fails, and nothing
// left behind when the user goes back.

#include "DataFolder.h"
#include "PendingAlerts.h"
#include "ProgressIndicator.h"
#include "SampleContentServer.h"
#include "StallingServer.h"
#include "WebViewController.h"

#include <QTcpServer>
#include <QtTest>

namespace {

constexpr int kLoadMs = 20000;

QString closedAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port);
}

}  // namespace

class TestWebViewController : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    SampleContentServer content_;
    Ref<UIWindow> window_;
    Ref<UINavigationController> navigation_;

    Ref<WebViewController> open(const QString& address, const QString& title) {
        auto page = std::make_shared<WebViewController>();
        if (!address.isNull()) page->setUrlStr(NSStr(address));
        if (!title.isNull()) page->setUrlTitle(NSStr(title));
        navigation_->pushViewController(page, true);
        return page;
    }

    QString article(const QString& file) const { return content_.rootUrl().toString() + "articles/" + file; }

    static bool spinnerUp() { return ProgressIndicator::currentForm() == ProgressIndicator::Form::Spinner; }

    static void expectFailureAlert() {
        QTRY_VERIFY_WITH_TIMEOUT(UIAlertView::visibleAlert(), kLoadMs);
        const auto alert = UIAlertView::visibleAlert();
        QCOMPARE(alert->title()->qString(), QStringLiteral("网络链接错误"));
        QVERIFY(!alert->message());
        QCOMPARE(alert->numberOfButtons(), 1);
        QCOMPARE(alert->buttonTitleAtIndex(0)->qString(), QStringLiteral("取消"));
        QVERIFY(!spinnerUp());
        QTest::mouseClick(alert->buttonAtIndex(0)->widget(), Qt::LeftButton, {},
                          alert->buttonAtIndex(0)->widget()->rect().center());
        QTRY_VERIFY(!UIAlertView::visibleAlert());
    }

    // Adds a link to address to the shown page and taps it, once.
    static void tapNewLink(const Ref<WebViewController>& page, const QString& address) {
        page->webView()->evaluateJavaScript(NSStr(QStringLiteral("(function(){var a=document.createElement('a');"
                                                                 "a.href='%1';a.textContent='link';"
                                                                 "document.body.appendChild(a);a.click();})()")
                                                      .arg(address)));
    }

private slots:
    void initTestCase() {
        UIView::setAnimationsEnabled(false);
        QVERIFY(content_.listen());
    }

    void init() {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        navigation_ = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
    }

    void cleanup() {
        ProgressIndicator::dismiss();
        navigation_.reset();
        window_.reset();
        PendingAlerts::dismissAll();
        QVERIFY(!UIAlertView::isAnyAlertPending());
    }

    void aReachableArticleShowsItsTitleAndTheSpinnerUntilLoaded() {
        const auto page = open(article("03-photos.html"), QStringLiteral("拍出好看的产品图"));
        QCOMPARE(page->navigationItem()->title()->qString(), QStringLiteral("拍出好看的产品图"));
        QVERIFY(spinnerUp());
        QVERIFY(!ProgressIndicator::currentStatus());
        QTRY_VERIFY_WITH_TIMEOUT(!spinnerUp(), kLoadMs);
        QTest::qWait(300);
        QVERIFY(!UIAlertView::visibleAlert());
        QCOMPARE(page->webView()->request()->URL()->absoluteString()->qString(), article("03-photos.html"));
        QVERIFY(page->webView()->scalesPageToFit());
    }

    void anUnreachablePageShowsTheAlertAndStays() {
        const auto page = open(closedAddress(), QStringLiteral("标题"));
        expectFailureAlert();
        QCOMPARE(navigation_->topViewController(), Ref<UIViewController>(page));
    }

    void aLinkTappedBeforeTheEndCancelsTheLoadAndShowsTheAlert() {
        StallingServer slow;
        slow.setLink(article("08-trust.html"));
        const auto page = open(slow.url(), QStringLiteral("慢"));
        expectFailureAlert();
        // The linked page still loads in the same view.
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->request()->URL()->path()->qString() == u"/articles/08-trust.html" &&
                                     !page->webView()->isLoading(),
                                 kLoadMs);
    }

    void aLinkInTheArticleLoadsWithoutSpinner() {
        StallingServer slow;
        const auto page = open(article("12-guide.html"), QStringLiteral("Quorvel 新手教程"));
        QTRY_VERIFY_WITH_TIMEOUT(!spinnerUp() && !page->webView()->isLoading(), kLoadMs);
        page->webView()->evaluateJavaScript(NSStr("document.querySelector('a[href=\"06-tags.html\"]').click()"));
        // The linked page may start and finish between two looks, so look for where it ended.
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->request()->URL()->path()->qString() == u"/articles/06-tags.html" &&
                                     !page->webView()->isLoading(),
                                 kLoadMs);
        QVERIFY(!UIAlertView::visibleAlert());
        // A failing link inside the page: the alert.
        tapNewLink(page, closedAddress());
        expectFailureAlert();
        // A link whose page keeps loading: it loads in the same view, and no spinner comes up.
        tapNewLink(page, slow.url());
        QTRY_VERIFY_WITH_TIMEOUT(
            page->webView()->isLoading() && page->webView()->request()->URL()->path()->qString() == u"/slow.html",
            kLoadMs);
        QVERIFY(!spinnerUp());
        QVERIFY(!UIAlertView::visibleAlert());
    }

    void goingBackDuringTheLoadTakesTheSpinnerAway() {
        StallingServer slow;
        const auto page = open(slow.url(), QStringLiteral("慢"));
        QVERIFY(spinnerUp());
        navigation_->popViewControllerAnimated(true);
        QTRY_VERIFY(!spinnerUp());
        QVERIFY(!ProgressIndicator::isVisible());
    }

    void aGonePageHearsNothing() {
        StallingServer slow;
        std::weak_ptr<NSObject> weak;
        {
            const auto page = open(slow.url(), QStringLiteral("慢"));
            weak = page;
            QTRY_VERIFY_WITH_TIMEOUT(page->webView()->isLoading(), kLoadMs);
            navigation_->popViewControllerAnimated(false);
        }
        QTRY_VERIFY(weak.expired());
        slow.close();
        QTest::qWait(500);
        QVERIFY(!UIAlertView::visibleAlert());
    }

    void withoutAddressOrTitle() {
        // What the header's learn button opens while the list is empty.
        const auto page = open(QString(), QString());
        QVERIFY(!page->navigationItem()->title());
        QVERIFY(spinnerUp());
        // No URL is a bad URL to the web view: it fails, the spinner goes, the alert comes.
        expectFailureAlert();
    }
};

QTEST_MAIN(TestWebViewController)
#include "tst_WebViewController.moc"
