#include "UIWebView.h"

#include "NSBundle.h"
#include "NSRunLoop.h"
#include "PlatformModule.h"
#include "UIClassRegistry.h"
#include "UIViewWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QVBoxLayout>

#include <algorithm>

QUORVEL_REGISTER_CLASS(UIWebView)

// Qt's own (exported from Qt GUI, declared in its private headers): the context that
// Qt::AA_ShareOpenGLContexts makes.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

using UIWebViewEngine::ErrorDomain;
using UIWebViewEngine::Navigation;
using UIWebViewEngine::Status;

// The engine module, loaded once, on the first web view.
struct Engine {
    UIWebViewEngine::CreateFunction create = nullptr;
    bool tried = false;
};

Engine& engineState() {
    static Engine e;
    return e;
}

// The engine looks for the application's shared OpenGL context as it loads and cannot run
// without one. Qt makes it with the application object when asked (Qt::AA_ShareOpenGLContexts),
// which starts OpenGL on every launch; it is made here instead, with the first web view. The
// engine's view draws with Qt Quick's software renderer and never with this context; where
// there is no OpenGL it stays uncreated, as Qt's own would.
void shareOpenGLContext() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

Engine& engine() {
    Engine& e = engineState();
    if (e.tried) return e;
    e.tried = true;
    shareOpenGLContext();
    QString problem;
    e.create = reinterpret_cast<UIWebViewEngine::CreateFunction>(PlatformModule::resolve(
        QStringLiteral("libquorvel_webengine.so"), "QUORVEL_WEBENGINE_MODULE",
        QStringLiteral(QUORVEL_WEBENGINE_BUILD_PATH), UIWebViewEngine::kCreateSymbol, &problem));
    if (!e.create)
        qCritical("UIWebView: the web engine module could not be loaded; web pages will fail to load. %s",
                  qPrintable(problem));
    return e;
}

UIWebViewNavigationType navigationType(Navigation kind) {
    switch (kind) {
        case Navigation::LinkClicked:
            return UIWebViewNavigationTypeLinkClicked;
        case Navigation::FormSubmitted:
            return UIWebViewNavigationTypeFormSubmitted;
        case Navigation::BackForward:
            return UIWebViewNavigationTypeBackForward;
        case Navigation::Reload:
            return UIWebViewNavigationTypeReload;
        default:
            return UIWebViewNavigationTypeOther;  // typed (loadRequest), redirects, scripts
    }
}

// Chromium's network error numbers (net/base/net_error_list.h) as the platform's URL errors.
NSInteger urlErrorCode(int chromiumError) {
    switch (chromiumError) {
        case -3:
            return NSURLErrorCancelled;  // ERR_ABORTED
        case -7:                         // ERR_TIMED_OUT
        case -118:
            return NSURLErrorTimedOut;  // ERR_CONNECTION_TIMED_OUT
        case -102:                      // ERR_CONNECTION_REFUSED
        case -104:                      // ERR_CONNECTION_FAILED
        case -109:
            return NSURLErrorCannotConnectToHost;  // ERR_ADDRESS_UNREACHABLE
        case -105:                                 // ERR_NAME_NOT_RESOLVED
        case -137:
            return NSURLErrorCannotFindHost;  // ERR_NAME_RESOLUTION_FAILED
        case -106:
            return NSURLErrorNotConnectedToInternet;
        case -100:  // ERR_CONNECTION_CLOSED
        case -101:
            return NSURLErrorNetworkConnectionLost;  // ERR_CONNECTION_RESET
        case -324:
            return NSURLErrorBadServerResponse;  // ERR_EMPTY_RESPONSE
        case -300:
            return NSURLErrorBadURL;  // ERR_INVALID_URL
        case -301:
            return NSURLErrorUnsupportedURL;  // ERR_DISALLOWED_URL_SCHEME
        default:
            if (chromiumError <= -200 && chromiumError > -300) return NSURLErrorServerCertificateUntrusted;
            if (chromiumError <= -100 && chromiumError > -200) return NSURLErrorSecureConnectionFailed;
            return NSURLErrorUnknown;
    }
}

Ref<NSError> urlError(NSInteger code, const QString& text, const QUrl& url) {
    Ref<NSDictionary> info;
    if (url.isValid())
        info = NSDictionary::dictionaryWithEntries(
            {{NSStr(QStringLiteral("NSErrorFailingURLStringKey")), NSStr(url.toString(QUrl::FullyEncoded))}});
    return NSError::errorWithDomain(NSURLErrorDomain, code, text, info);
}

// Hands the user's answer to a page's dialog back to the page's script.
class ScriptDialogAnswer : public UIAlertViewDelegate {
public:
    ScriptDialogAnswer(UIWebViewEngine::Dialog kind, UIWebViewEngine::DialogAnswer answer, std::function<void()> done)
        : kind_(kind), answer_(std::move(answer)), done_(std::move(done)) {}
    // An alert taken out of the queue before it came up was never answered: the script hears "cancel".
    ~ScriptDialogAnswer() override {
        if (answer_) answer_(false, {});
    }

    // Every way an alert leaves passes here, a tap or a dismissal in code alike.
    void alertViewWillDismissWithButtonIndex(const Ref<UIAlertView>& alert, NSInteger buttonIndex) override {
        if (!answer_) return;
        const bool accepted = kind_ == UIWebViewEngine::Dialog::Alert || buttonIndex != alert->cancelButtonIndex();
        QString text;
        if (kind_ == UIWebViewEngine::Dialog::Prompt && accepted)
            if (const auto field = alert->textFieldAtIndex(0))
                if (const auto t = field->text()) text = t->qString();
        auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(accepted, text);
    }
    void alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>&, NSInteger) override {
        if (done_) done_();
    }

private:
    UIWebViewEngine::Dialog kind_;
    UIWebViewEngine::DialogAnswer answer_;
    std::function<void()> done_;
};

bool isLoadableScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"about";
}

}  // namespace

UIWebView::UIWebView(CGRect frame) : UIView(frame) {
    auto* layout = new QVBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    const auto create = engine().create;
    if (!create) return;
    UIWebViewEngine::Callbacks callbacks;
    // Both run on the main thread, from the engine's own signals; a view being destroyed has
    // detached them first.
    callbacks.navigationRequested = [this](const QUrl& url, Navigation kind, bool isMainFrame) {
        return weak_from_this().lock() ? navigationRequested(url, kind, isMainFrame) : false;
    };
    callbacks.loading = [this](Status status, const QUrl& url, ErrorDomain domain, int code, const QString& text) {
        if (weak_from_this().lock()) loadingChanged(status, url, domain, code, text);
    };
    callbacks.dialog = [this](UIWebViewEngine::Dialog kind, const QUrl& origin, const QString& message,
                              const QString& defaultText, UIWebViewEngine::DialogAnswer answer) {
        if (weak_from_this().lock())
            showScriptDialog(kind, origin, message, defaultText, std::move(answer));
        else
            answer(false, {});
    };
    backend_.reset(create(widget(), QDir(dataDirectory()).filePath(QStringLiteral("WebKit")), std::move(callbacks)));
    layout->addWidget(backend_->widget());
}

UIWebView::~UIWebView() {
    delegate_.reset();
    // The page's dialogs go with it; their scripts hear "cancel".
    const auto dialogs = std::move(scriptDialogs_);
    for (const auto& [alert, answer] : dialogs) alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    if (backend_) {
        backend_->detach();
        backend_->stop();
    }
}

bool UIWebView::hasStartedEngine() { return engineState().create != nullptr; }

QWidget* UIWebView::engineWidget() const { return backend_ ? backend_->widget() : nullptr; }

void UIWebView::reportLater(NSInteger code, const QString& text, const QUrl& url) {
    std::weak_ptr<NSObject> weak = weak_from_this();
    dispatch_async_main(
        [weak, code, text, url] {
            if (auto self = std::static_pointer_cast<UIWebView>(weak.lock()))
                if (auto delegate = self->delegate())
                    delegate->webViewDidFailLoadWithError(self, urlError(code, text, url));
        },
        widget());
}

void UIWebView::loadRequest(const Ref<NSURLRequest>& request) {
    request_ = request;
    const Ref<NSURL> url = request ? request->URL() : nullptr;
    if (!url || !isLoadableScheme(url->qUrl())) {
        // Reported like any refused load, at a later turn, after the delegate was asked.
        const QUrl target = url ? url->qUrl() : QUrl();
        if (!shouldStart(target, UIWebViewNavigationTypeOther)) return;
        reportLater(url ? NSURLErrorUnsupportedURL : NSURLErrorBadURL,
                    url ? QStringLiteral("unsupported URL") : QStringLiteral("bad URL"), target);
        return;
    }
    if (!backend_) {
        if (shouldStart(url->qUrl(), UIWebViewNavigationTypeOther))
            reportLater(NSURLErrorUnknown, QStringLiteral("the web engine is not available"), url->qUrl());
        return;
    }
    backend_->load(url->qUrl());
}

void UIWebView::stopLoading() {
    if (backend_) backend_->stop();
}

void UIWebView::reload() {
    if (backend_) backend_->reload();
}

void UIWebView::goBack() {
    if (backend_) backend_->back();
}

void UIWebView::goForward() {
    if (backend_) backend_->forward();
}

bool UIWebView::canGoBack() const { return backend_ && backend_->canGoBack(); }

bool UIWebView::canGoForward() const { return backend_ && backend_->canGoForward(); }

bool UIWebView::isLoading() const { return loading_; }

void UIWebView::evaluateJavaScript(const Ref<NSString>& script, std::function<void(const Ref<NSString>&)> done) {
    if (!backend_ || !script) return;
    std::weak_ptr<NSObject> weak = weak_from_this();
    backend_->runJavaScript(script->qString(), [weak, done = std::move(done)](const QVariant& result) {
        if (done && weak.lock()) done(NSStr(result.toString()));
    });
}

void UIWebView::setScalesPageToFit(bool scales) {
    scalesPageToFit_ = scales;
    if (!scales) {
        if (backend_) backend_->setZoomFactor(1.0);
    } else if (!loading_ && request_) {
        fitPageWidth();
    }
}

void UIWebView::fitPageWidth() {
    if (!backend_) return;
    std::weak_ptr<NSObject> weak = weak_from_this();
    backend_->runJavaScript(QStringLiteral("document.documentElement ? document.documentElement.scrollWidth : 0"),
                            [weak](const QVariant& result) {
                                auto self = std::static_pointer_cast<UIWebView>(weak.lock());
                                if (!self || !self->scalesPageToFit_ || !self->backend_) return;
                                const double zoom = self->backend_->zoomFactor();
                                const double pageWidth = result.toDouble() * zoom;
                                const double width = self->bounds().size.width;
                                if (pageWidth > width + 1 && width > 0)
                                    self->backend_->setZoomFactor(std::max(0.25, zoom * width / pageWidth));
                            });
}

void UIWebView::showScriptDialog(UIWebViewEngine::Dialog kind, const QUrl& origin, const QString& message,
                                 const QString& defaultText, UIWebViewEngine::DialogAnswer answer) {
    using UIWebViewEngine::Dialog;
    const auto ok = NSStr(QStringLiteral("好"));
    const auto cancel = NSStr(QStringLiteral("取消"));
    const auto title = origin.host().isEmpty() ? nullptr : NSStr(origin.host());
    auto alert = kind == Dialog::Alert
                     ? std::make_shared<UIAlertView>(title, NSStr(message), nullptr, ok)
                     : std::make_shared<UIAlertView>(title, NSStr(message), nullptr, cancel, std::vector{ok});
    if (kind == Dialog::Prompt) {
        alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
        alert->textFieldAtIndex(0)->setText(NSStr(defaultText));
    }
    std::weak_ptr<NSObject> weakSelf = weak_from_this();
    std::weak_ptr<UIAlertView> weakAlert = alert;
    auto delegate = std::make_shared<ScriptDialogAnswer>(kind, std::move(answer), [weakSelf, weakAlert] {
        auto self = std::static_pointer_cast<UIWebView>(weakSelf.lock());
        if (!self) return;
        auto& list = self->scriptDialogs_;
        const auto gone = weakAlert.lock();
        list.erase(std::remove_if(list.begin(), list.end(), [&gone](const auto& d) { return d.first == gone; }),
                   list.end());
    });
    alert->setDelegate(delegate);
    scriptDialogs_.emplace_back(alert, delegate);
    alert->show();
}

bool UIWebView::shouldStart(const QUrl& url, UIWebViewNavigationType type) {
    const auto delegate = this->delegate();
    if (!delegate) return true;
    const auto keep = self<UIWebView>();
    const auto request = NSURLRequest::requestWithURL(url.isValid() ? std::make_shared<NSURL>(url) : nullptr);
    return delegate->webViewShouldStartLoadWithRequestNavigationType(keep, request, type);
}

bool UIWebView::navigationRequested(const QUrl& url, Navigation kind, bool isMainFrame) {
    const auto keep = self<UIWebView>();
    const bool accepted = shouldStart(url, navigationType(kind));
    if (!isMainFrame) return accepted;
    if (!accepted) {
        // The engine still reports a start and an abort for it; the platform reports nothing.
        if (!loading_) refusedURL_ = url;
        return false;
    }
    if (kind == Navigation::Redirect) {
        loadingURL_ = url;
        return true;
    }
    if (loading_) {
        // The engine goes on with one load from the old address to the new one without a word
        // about the old: the platform reports it cancelled and the new one started.
        loadFailed(urlError(NSURLErrorCancelled, QStringLiteral("cancelled"), loadingURL_));
        loadStarted(url);
    }
    return true;
}

void UIWebView::loadingChanged(Status status, const QUrl& url, ErrorDomain domain, int code, const QString& text) {
    if (status == Status::Started) {
        if (!refusedURL_.isEmpty() && url == refusedURL_) {
            ignoringRefused_ = true;
            refusedURL_.clear();
            return;
        }
        if (loading_) return;  // already reported when the navigation was asked for
        loadStarted(url);
        return;
    }
    if (ignoringRefused_) {
        ignoringRefused_ = false;
        return;
    }
    switch (status) {
        case Status::Succeeded:
            loadSucceeded();
            break;
        case Status::Stopped:
            loadFailed(urlError(NSURLErrorCancelled, QStringLiteral("cancelled"), url));
            break;
        case Status::Failed:
            // An HTTP error status with its page is a finished load on the platform.
            if (domain == ErrorDomain::HttpStatusCode)
                loadSucceeded();
            else
                loadFailed(urlError(urlErrorCode(code), text, url));
            break;
        default:
            break;
    }
}

void UIWebView::loadStarted(const QUrl& url) {
    loading_ = true;
    loadingURL_ = url;
    if (!request_ || !request_->URL() || request_->URL()->qUrl() != url)
        request_ = NSURLRequest::requestWithURL(std::make_shared<NSURL>(url));
    if (auto delegate = this->delegate()) delegate->webViewDidStartLoad(self<UIWebView>());
}

void UIWebView::loadSucceeded() {
    if (!loading_) return;
    loading_ = false;
    const auto keep = self<UIWebView>();
    if (scalesPageToFit_) fitPageWidth();
    if (auto delegate = this->delegate()) delegate->webViewDidFinishLoad(keep);
}

void UIWebView::loadFailed(const Ref<NSError>& error) {
    if (!loading_) return;
    loading_ = false;
    const auto keep = self<UIWebView>();
    if (auto delegate = this->delegate()) delegate->webViewDidFailLoadWithError(keep, error);
}

bool UIWebView::connectDelegate(const id& owner) {
    auto delegate = std::dynamic_pointer_cast<UIWebViewDelegate>(owner);
    if (!delegate) return false;
    setDelegate(delegate);
    return true;
}

void UIWebView::takeInterfaceFileProperties() {
    UIView::takeInterfaceFileProperties();
    const QVariant scales = widget()->property("scalesPageToFit");
    if (scales.isValid()) setScalesPageToFit(scales.toBool());
}
