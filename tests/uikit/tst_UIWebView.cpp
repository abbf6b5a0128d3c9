// The web view on the real web engine, offscreen, against the sample content server and a
// server of the test's own that answers slowly: what its delegate hears, in which order.

#include "DataFolder.h"
#include "SampleContentServer.h"
#include "StallingServer.h"
#include "UIKit.h"
#include "UIWebView.h"

#include <QTcpServer>
#include <QtTest>

namespace {

class Recorder : public UIWebViewDelegate {
public:
    QStringList events;
    std::vector<Ref<NSError>> errors;
    bool answer = true;

    bool webViewShouldStartLoadWithRequestNavigationType(const Ref<UIWebView>&, const Ref<NSURLRequest>& request,
                                                         UIWebViewNavigationType type) override {
        const QString url = request->URL() ? request->URL()->absoluteString()->qString() : QStringLiteral("(null)");
        events << QStringLiteral("should %1 %2").arg(int(type)).arg(QUrl(url).path());
        return answer;
    }
    void webViewDidStartLoad(const Ref<UIWebView>&) override { events << QStringLiteral("start"); }
    void webViewDidFinishLoad(const Ref<UIWebView>&) override { events << QStringLiteral("finish"); }
    void webViewDidFailLoadWithError(const Ref<UIWebView>&, const Ref<NSError>& error) override {
        events << QStringLiteral("fail %1").arg(error->code());
        errors.push_back(error);
    }
    int count(const QString& prefix) const {
        int n = 0;
        for (const auto& e : events) n += e.startsWith(prefix);
        return n;
    }
};

Ref<NSURLRequest> requestFor(const QString& url) { return NSURLRequest::requestWithURL(NSURL::URLWithString(url)); }

}  // namespace

class TestWebView : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    SampleContentServer content_;
    Ref<UIWindow> window_;
    Ref<UIWebView> webView_;
    std::shared_ptr<Recorder> recorder_;

    QString article(const QString& file) const {
        return content_.rootUrl().toString() + QStringLiteral("articles/") + file;
    }

private slots:
    void initTestCase() {
        QVERIFY(content_.listen());
        QVERIFY(!UIWebView::hasStartedEngine());
    }

    void init() {
        window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        webView_ = std::make_shared<UIWebView>(CGRectMake(0, 64, 375, 603));
        window_->addSubview(webView_);
        window_->makeKeyAndVisible();
        recorder_ = std::make_shared<Recorder>();
        webView_->setDelegate(recorder_);
    }

    void cleanup() {
        if (QTest::currentTestFailed() && recorder_) qInfo() << "heard:" << recorder_->events;
        webView_.reset();
        window_.reset();
        recorder_.reset();
    }

    void aReachablePageStartsAndFinishes() {
        QVERIFY(UIWebView::hasStartedEngine());
        webView_->loadRequest(requestFor(article(QStringLiteral("01-start.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        QCOMPARE(recorder_->events, (QStringList{QStringLiteral("should 5 /articles/01-start.html"),
                                                 QStringLiteral("start"), QStringLiteral("finish")}));
        QVERIFY(!webView_->isLoading());
        QString title;
        webView_->evaluateJavaScript(NSStr("document.title"),
                                     [&title](const Ref<NSString>& t) { title = t->qString(); });
        QTRY_COMPARE(title, QStringLiteral("微商起步：先想清楚卖什么"));
    }

    void aTappedLinkIsAskedAsALinkAndLoadsInPlace() {
        webView_->loadRequest(requestFor(article(QStringLiteral("11-contacts.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        recorder_->events.clear();
        webView_->evaluateJavaScript(NSStr("document.querySelector('a[href=\"10-safety.html\"]').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        QCOMPARE(recorder_->events.first(), QStringLiteral("should 0 /articles/10-safety.html"));
        QCOMPARE(webView_->request()->URL()->path()->qString(), QStringLiteral("/articles/10-safety.html"));
        QVERIFY(webView_->canGoBack());
    }

    void anHttpErrorPageIsAFinishedLoad() {
        webView_->loadRequest(requestFor(article(QStringLiteral("99-missing.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder_->count(QStringLiteral("finish")) + recorder_->count(QStringLiteral("fail")) == 1, 20000);
        QCOMPARE(recorder_->count(QStringLiteral("finish")), 1);
    }

    void anUnreachableServerFails() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        webView_->loadRequest(requestFor(QStringLiteral("http://127.0.0.1:%1/page.html").arg(port)));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("fail")) == 1, 20000);
        QCOMPARE(recorder_->errors.front()->domain(), NSURLErrorDomain);
        QCOMPARE(recorder_->errors.front()->code(), NSURLErrorCannotConnectToHost);
        QCOMPARE(recorder_->count(QStringLiteral("finish")), 0);
    }

    void aLinkTappedBeforeThePageFinishedCancelsItAndLoads() {
        StallingServer slow;
        slow.setLink(article(QStringLiteral("02-moments-copy.html")));
        webView_->loadRequest(requestFor(slow.url()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        QCOMPARE(recorder_->events, (QStringList{QStringLiteral("should 5 /slow.html"), QStringLiteral("start"),
                                                 QStringLiteral("should 0 /articles/02-moments-copy.html"),
                                                 QStringLiteral("fail %1").arg(NSURLErrorCancelled),
                                                 QStringLiteral("start"), QStringLiteral("finish")}));
    }

    void aNewerRequestCancelsTheRunningOne() {
        StallingServer slow;
        webView_->loadRequest(requestFor(slow.url()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("start")) == 1, 20000);
        webView_->loadRequest(requestFor(article(QStringLiteral("03-photos.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        QCOMPARE(recorder_->events, (QStringList{QStringLiteral("should 5 /slow.html"), QStringLiteral("start"),
                                                 QStringLiteral("should 5 /articles/03-photos.html"),
                                                 QStringLiteral("fail %1").arg(NSURLErrorCancelled),
                                                 QStringLiteral("start"), QStringLiteral("finish")}));
    }

    void addressesThatAreNotWebPagesFail_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("code");
        QTest::newRow("nil URL") << QString() << int(NSURLErrorBadURL);
        QTest::newRow("not a URL") << QStringLiteral("http://exa mple.com/") << int(NSURLErrorBadURL);
        QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd") << int(NSURLErrorUnsupportedURL);
        QTest::newRow("a script") << QStringLiteral("javascript:alert(1)") << int(NSURLErrorUnsupportedURL);
    }

    void addressesThatAreNotWebPagesFail() {
        QFETCH(QString, address);
        QFETCH(int, code);
        webView_->loadRequest(
            NSURLRequest::requestWithURL(address.isEmpty() ? nullptr : NSURL::URLWithString(address)));
        QVERIFY(recorder_->count(QStringLiteral("fail")) == 0);  // never inside loadRequest
        QTRY_COMPARE(recorder_->count(QStringLiteral("fail")), 1);
        QCOMPARE(recorder_->errors.front()->code(), NSInteger(code));
        QCOMPARE(recorder_->count(QStringLiteral("start")), 0);
    }

    void answeringNoLoadsNothing() {
        recorder_->answer = false;
        webView_->loadRequest(requestFor(article(QStringLiteral("04-timing.html"))));
        QTest::qWait(1500);
        QCOMPARE(recorder_->events, QStringList{QStringLiteral("should 5 /articles/04-timing.html")});
    }

    void noReportReachesAGoneDelegateOrFromAGoneView() {
        StallingServer slow;
        webView_->loadRequest(requestFor(slow.url()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("start")) == 1, 20000);
        recorder_.reset();  // the delegate goes while the page loads
        webView_->loadRequest(requestFor(article(QStringLiteral("05-greeting.html"))));
        QTest::qWait(1000);
        // And the view itself goes in the middle of a load.
        auto other = std::make_shared<Recorder>();
        webView_->setDelegate(other);
        webView_->loadRequest(requestFor(slow.url()));
        QTRY_VERIFY_WITH_TIMEOUT(other->count(QStringLiteral("start")) == 1, 20000);
        const int heard = other->events.size();
        webView_->removeFromSuperview();
        webView_.reset();
        QTest::qWait(500);
        QCOMPARE(other->events.size(), heard);
    }
};

QTEST_MAIN(TestWebView)
#include "tst_UIWebView.moc"
