#include "UIWebView.h"

#include "NSBundle.h"
#include "NSRunLoop.h"
#include "UIClassRegistry.h"
#include "UIViewWidget.h"

#include <QDir>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>

QUORVEL_REGISTER_CLASS(UIWebView)

namespace {

bool engineStarted = false;

// The engine's shared profile, with cookies and cache in the data folder. Chromium refuses to
// run as root with its sandbox on; the sandbox stays on for everyone else.
QWebEngineProfile* sharedProfile() {
    static QWebEngineProfile* profile = [] {
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        auto* p = QWebEngineProfile::defaultProfile();
        const QString folder = QDir(dataDirectory()).filePath(QStringLiteral("WebKit"));
        p->setPersistentStoragePath(folder);
        p->setCachePath(QDir(folder).filePath(QStringLiteral("Cache")));
        p->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        return p;
    }();
    engineStarted = true;
    return profile;
}

UIWebViewNavigationType navigationType(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return UIWebViewNavigationTypeLinkClicked;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return UIWebViewNavigationTypeFormSubmitted;
        case QWebEnginePage::NavigationTypeBackForward:
            return UIWebViewNavigationTypeBackForward;
        case QWebEnginePage::NavigationTypeReload:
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

bool isLoadableScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"about";
}

}  // namespace

// The page: asks the view's delegate before each navigation.
class UIWebViewPage : public QWebEnginePage {
public:
    UIWebViewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    UIWebView* owner = nullptr;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return owner ? owner->navigationRequested(url, type, isMainFrame) : false;
    }
};

namespace {
class WebWidget : public UIViewWidget<QWebEngineView> {};
}  // namespace

UIWebView::UIWebView(CGRect frame) : UIView(new WebWidget(), frame) {
    auto* view = webEngineView();
    auto* page = new UIWebViewPage(sharedProfile(), view);
    page->owner = this;
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [this](const QWebEngineLoadingInfo& info) {
        const auto keep = weak_from_this().lock();  // nil while this view is being destroyed
        if (keep) loadingChanged(info);
    });
}

UIWebView::~UIWebView() {
    delegate_.reset();
    if (auto* view = webEngineView()) {
        if (auto* page = dynamic_cast<UIWebViewPage*>(view->page())) {
            page->owner = nullptr;
            QObject::disconnect(page, nullptr, nullptr, nullptr);
            page->triggerAction(QWebEnginePage::Stop);
        }
    }
}

bool UIWebView::hasStartedEngine() { return engineStarted; }

QWebEngineView* UIWebView::webEngineView() const { return static_cast<QWebEngineView*>(widget()); }

void UIWebView::loadRequest(const Ref<NSURLRequest>& request) {
    request_ = request;
    const Ref<NSURL> url = request ? request->URL() : nullptr;
    auto* view = webEngineView();
    if (!view) return;
    if (!url || !isLoadableScheme(url->qUrl())) {
        // Reported like any refused load, at a later turn, after the delegate was asked.
        const QUrl target = url ? url->qUrl() : QUrl();
        if (!shouldStart(target, UIWebViewNavigationTypeOther)) return;
        const NSInteger code = url ? NSURLErrorUnsupportedURL : NSURLErrorBadURL;
        const QString text = url ? QStringLiteral("unsupported URL") : QStringLiteral("bad URL");
        std::weak_ptr<NSObject> weak = weak_from_this();
        dispatch_async_main(
            [weak, code, text, target] {
                if (auto self = std::static_pointer_cast<UIWebView>(weak.lock())) {
                    if (auto delegate = self->delegate())
                        delegate->webViewDidFailLoadWithError(self, urlError(code, text, target));
                }
            },
            view);
        return;
    }
    view->setUrl(url->qUrl());
}

void UIWebView::stopLoading() {
    if (auto* view = webEngineView()) view->page()->triggerAction(QWebEnginePage::Stop);
}

void UIWebView::reload() {
    if (auto* view = webEngineView()) view->page()->triggerAction(QWebEnginePage::Reload);
}

void UIWebView::goBack() {
    if (auto* view = webEngineView()) view->page()->triggerAction(QWebEnginePage::Back);
}

void UIWebView::goForward() {
    if (auto* view = webEngineView()) view->page()->triggerAction(QWebEnginePage::Forward);
}

bool UIWebView::canGoBack() const {
    const auto* view = webEngineView();
    return view && view->page()->action(QWebEnginePage::Back)->isEnabled();
}

bool UIWebView::canGoForward() const {
    const auto* view = webEngineView();
    return view && view->page()->action(QWebEnginePage::Forward)->isEnabled();
}

bool UIWebView::isLoading() const { return loading_; }

void UIWebView::evaluateJavaScript(const Ref<NSString>& script, std::function<void(const Ref<NSString>&)> done) {
    auto* view = webEngineView();
    if (!view || !script) return;
    std::weak_ptr<NSObject> weak = weak_from_this();
    view->page()->runJavaScript(script->qString(), [weak, done = std::move(done)](const QVariant& result) {
        if (done && weak.lock()) done(NSStr(result.toString()));
    });
}

void UIWebView::setScalesPageToFit(bool scales) {
    scalesPageToFit_ = scales;
    if (!scales) {
        if (auto* view = webEngineView()) view->setZoomFactor(1.0);
    } else if (!loading_ && request_) {
        fitPageWidth();
    }
}

void UIWebView::fitPageWidth() {
    auto* view = webEngineView();
    if (!view) return;
    std::weak_ptr<NSObject> weak = weak_from_this();
    view->page()->runJavaScript(QStringLiteral("document.documentElement ? document.documentElement.scrollWidth : 0"),
                                [weak](const QVariant& result) {
                                    auto self = std::static_pointer_cast<UIWebView>(weak.lock());
                                    if (!self || !self->scalesPageToFit_) return;
                                    auto* v = self->webEngineView();
                                    const double zoom = v->zoomFactor();
                                    const double pageWidth = result.toDouble() * zoom;
                                    const double width = self->bounds().size.width;
                                    if (pageWidth > width + 1 && width > 0)
                                        v->setZoomFactor(std::max(0.25, zoom * width / pageWidth));
                                });
}

bool UIWebView::shouldStart(const QUrl& url, UIWebViewNavigationType type) {
    const auto delegate = this->delegate();
    if (!delegate) return true;
    const auto keep = self<UIWebView>();
    const auto request = NSURLRequest::requestWithURL(url.isValid() ? std::make_shared<NSURL>(url) : nullptr);
    return delegate->webViewShouldStartLoadWithRequestNavigationType(keep, request, type);
}

bool UIWebView::navigationRequested(const QUrl& url, int engineType, bool isMainFrame) {
    const auto type = static_cast<QWebEnginePage::NavigationType>(engineType);
    const auto keep = self<UIWebView>();
    const bool accepted = shouldStart(url, navigationType(type));
    if (!isMainFrame) return accepted;
    if (!accepted) {
        // The engine still reports a start and an abort for it; the platform reports nothing.
        if (!loading_) refusedURL_ = url;
        return false;
    }
    if (type == QWebEnginePage::NavigationTypeRedirect) {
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

void UIWebView::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        if (!refusedURL_.isEmpty() && info.url() == refusedURL_) {
            ignoringRefused_ = true;
            refusedURL_.clear();
            return;
        }
        if (loading_) return;  // already reported when the navigation was asked for
        loadStarted(info.url());
        return;
    }
    if (ignoringRefused_) {
        ignoringRefused_ = false;
        return;
    }
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            loadSucceeded();
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            loadFailed(urlError(NSURLErrorCancelled, QStringLiteral("cancelled"), info.url()));
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // An HTTP error status with its page is a finished load on the platform.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                loadSucceeded();
            else
                loadFailed(urlError(urlErrorCode(info.errorCode()), info.errorString(), info.url()));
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
    auto* view = webEngineView();
    if (!view) return;
    const QVariant scales = view->property("scalesPageToFit");
    if (scales.isValid()) setScalesPageToFit(scales.toBool());
}
