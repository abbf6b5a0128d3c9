// The web view on the real web engine, offscreen, against the sample content server and a
// server of the test's own that answers slowly: what its delegate hears, in which order.

#include "DataFolder.h"
#include "PendingAlerts.h"
#include "SampleContentServer.h"
#include "StallingServer.h"
#include "UIKit.h"
#include "UIWebView.h"

#include <QOpenGLContext>
#include <QPointer>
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

// A page's script waits for its dialog's answer inside the event loop, so the test cannot answer
// from its own code after the alert is up: it answers when the window reports the alert's
// overlay, one turn later, from inside that wait.
class AlertAnswerer : public QObject {
public:
    std::function<void(const Ref<UIAlertView>& alert)> answer;

    explicit AlertAnswerer(QWidget* window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const auto alert = UIAlertView::visibleAlert();
                    if (!alert || !answer) return;
                    auto once = std::move(answer);
                    answer = nullptr;
                    once(alert);
                },
                Qt::QueuedConnection);
        return false;
    }
};

void tap(const Ref<UIAlertView>& alert, NSInteger index) {
    QWidget* button = alert->buttonAtIndex(index)->widget();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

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
        PendingAlerts::dismissAll();
        QVERIFY(!UIAlertView::isAnyAlertPending());
    }

    // Where the window system has OpenGL, a widget drawn with it used to turn the window into an
    // OpenGL one, which destroys and recreates it: the window went black when the first article
    // opened. CTest runs this one again on a virtual X display, where that can happen.
    void theWindowKeepsItsNativeWindowWhenAWebViewJoinsIt() {
        if (!QOpenGLContext().create()) QSKIP("no OpenGL on this platform: nothing could recreate the window");
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(window->widget()));
        const WId before = window->widget()->winId();
        const QPointer<QWindow> handle = window->widget()->windowHandle();
        auto webView = std::make_shared<UIWebView>(CGRectMake(0, 64, 375, 603));
        auto recorder = std::make_shared<Recorder>();
        webView->setDelegate(recorder);
        window->addSubview(webView);
        webView->loadRequest(requestFor(article(QStringLiteral("01-start.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->count(QStringLiteral("finish")) == 1, 20000);
        QVERIFY2(handle, "the window's native window was destroyed");
        QCOMPARE(window->widget()->windowHandle(), handle.data());
        QCOMPARE(window->widget()->winId(), before);
        // And the page is on screen in that window.
        QVERIFY(QTest::qWaitForWindowExposed(window->widget()));
        QVERIFY(webView->engineWidget()->isVisible());
    }

    void aPageScriptsDialogIsTheWindowsAlert_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("textField");
        QTest::addColumn<QString>("typed");  // null: leave the field as the page filled it
        QTest::addColumn<int>("tap");
        QTest::addColumn<QString>("scriptGets");
        QTest::newRow("alert") << QStringLiteral("alert('已复制微信号'); 'after'") << QStringLiteral("已复制微信号")
                               << QStringList{QStringLiteral("好")} << false << QString() << 0
                               << QStringLiteral("after");
        QTest::newRow("confirm, OK") << QStringLiteral("String(confirm('确定要加好友吗？'))")
                                     << QStringLiteral("确定要加好友吗？")
                                     << QStringList{QStringLiteral("取消"), QStringLiteral("好")} << false << QString()
                                     << 1 << QStringLiteral("true");
        QTest::newRow("confirm, cancel") << QStringLiteral("String(confirm('确定要加好友吗？'))")
                                         << QStringLiteral("确定要加好友吗？")
                                         << QStringList{QStringLiteral("取消"), QStringLiteral("好")} << false
                                         << QString() << 0 << QStringLiteral("false");
        QTest::newRow("prompt, typed") << QStringLiteral("JSON.stringify(prompt('你的微信号', 'wx_001'))")
                                       << QStringLiteral("你的微信号")
                                       << QStringList{QStringLiteral("取消"), QStringLiteral("好")} << true
                                       << QStringLiteral("quorvel_88") << 1 << QStringLiteral("\"quorvel_88\"");
        QTest::newRow("prompt, as filled")
            << QStringLiteral("JSON.stringify(prompt('你的微信号', 'wx_001'))") << QStringLiteral("你的微信号")
            << QStringList{QStringLiteral("取消"), QStringLiteral("好")} << true << QString() << 1
            << QStringLiteral("\"wx_001\"");
        QTest::newRow("prompt, cancel") << QStringLiteral("JSON.stringify(prompt('你的微信号', 'wx_001'))")
                                        << QStringLiteral("你的微信号")
                                        << QStringList{QStringLiteral("取消"), QStringLiteral("好")} << true
                                        << QStringLiteral("ignored") << 0 << QStringLiteral("null");
    }

    void aPageScriptsDialogIsTheWindowsAlert() {
        QFETCH(QString, script);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(bool, textField);
        QFETCH(QString, typed);
        QFETCH(int, tap);
        QFETCH(QString, scriptGets);
        webView_->loadRequest(requestFor(article(QStringLiteral("01-start.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        QString result;
        bool answered = false;
        struct Seen {
            bool inWindow = false;
            bool scriptWaiting = false;
            QString title, message, field;
            QStringList buttons;
            UIAlertViewStyle style = UIAlertViewStyleDefault;
        } seen;
        AlertAnswerer answerer(window_->widget());
        answerer.answer = [&](const Ref<UIAlertView>& alert) {
            const auto overlays = window_->overlays();
            seen.inWindow = std::find(overlays.begin(), overlays.end(), alert->widget()) != overlays.end();
            seen.scriptWaiting = !answered;
            seen.title = alert->title() ? alert->title()->qString() : QString();
            seen.message = alert->message() ? alert->message()->qString() : QString();
            for (NSInteger i = 0; i < alert->numberOfButtons(); ++i)
                seen.buttons << alert->buttonTitleAtIndex(i)->qString();
            seen.style = alert->alertViewStyle();
            if (seen.style == UIAlertViewStylePlainTextInput) {
                seen.field = alert->textFieldAtIndex(0)->text()->qString();
                if (!typed.isNull()) alert->textFieldAtIndex(0)->setText(NSStr(typed));
            }
            ::tap(alert, tap);
        };
        webView_->evaluateJavaScript(NSStr(script), [&](const Ref<NSString>& r) {
            result = r->qString();
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        QVERIFY2(!answerer.answer, "no alert came up");
        QVERIFY(seen.inWindow);
        QVERIFY(seen.scriptWaiting);
        QCOMPARE(seen.title, QStringLiteral("127.0.0.1"));
        QCOMPARE(seen.message, message);
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(seen.style, textField ? UIAlertViewStylePlainTextInput : UIAlertViewStyleDefault);
        if (textField) QCOMPARE(seen.field, QStringLiteral("wx_001"));
        QCOMPARE(result, scriptGets);
        QTRY_VERIFY(!UIAlertView::isAnyAlertPending());
    }

    void aViewGoingWhileItsPageAsksTakesTheAlertAway() {
        webView_->loadRequest(requestFor(article(QStringLiteral("01-start.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        bool answered = false;
        bool alertCame = false;
        AlertAnswerer answerer(window_->widget());
        // The view goes from inside the page's wait for the answer, as a screen popped by other
        // code would.
        answerer.answer = [&](const Ref<UIAlertView>&) {
            alertCame = true;
            webView_->removeFromSuperview();
            webView_.reset();
        };
        webView_->evaluateJavaScript(NSStr("String(confirm('还在吗？'))"),
                                     [&answered](const Ref<NSString>&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(alertCame, 20000);
        QTRY_VERIFY(!UIAlertView::isAnyAlertPending());
        QVERIFY(!answered);
        // The engine goes on: a new view in the same window loads and asks again.
        webView_ = std::make_shared<UIWebView>(CGRectMake(0, 64, 375, 603));
        window_->addSubview(webView_);
        webView_->setDelegate(recorder_);
        recorder_->events.clear();
        webView_->loadRequest(requestFor(article(QStringLiteral("02-moments-copy.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->count(QStringLiteral("finish")) == 1, 20000);
        answerer.answer = [](const Ref<UIAlertView>& alert) { tap(alert, 1); };
        QString result;
        webView_->evaluateJavaScript(NSStr("String(confirm('还在吗？'))"),
                                     [&result](const Ref<NSString>& r) { result = r->qString(); });
        QTRY_COMPARE_WITH_TIMEOUT(result, QStringLiteral("true"), 20000);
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
