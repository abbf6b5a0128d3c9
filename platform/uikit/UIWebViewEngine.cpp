// The web engine module (libquorvel_webengine.so): Qt WebEngine behind UIWebViewEngine::Backend.

#include "UIWebViewEngine.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

using namespace UIWebViewEngine;

Navigation navigation(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return Navigation::LinkClicked;
        case QWebEnginePage::NavigationTypeTyped:
            return Navigation::Typed;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return Navigation::FormSubmitted;
        case QWebEnginePage::NavigationTypeBackForward:
            return Navigation::BackForward;
        case QWebEnginePage::NavigationTypeReload:
            return Navigation::Reload;
        case QWebEnginePage::NavigationTypeRedirect:
            return Navigation::Redirect;
        default:
            return Navigation::Other;
    }
}

ErrorDomain domain(QWebEngineLoadingInfo::ErrorDomain d) {
    switch (d) {
        case QWebEngineLoadingInfo::NoErrorDomain:
            return ErrorDomain::None;
        case QWebEngineLoadingInfo::InternalErrorDomain:
            return ErrorDomain::Internal;
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
            return ErrorDomain::Connection;
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            return ErrorDomain::Certificate;
        case QWebEngineLoadingInfo::HttpErrorDomain:
            return ErrorDomain::Http;
        case QWebEngineLoadingInfo::FtpErrorDomain:
            return ErrorDomain::Ftp;
        case QWebEngineLoadingInfo::DnsErrorDomain:
            return ErrorDomain::Dns;
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            return ErrorDomain::HttpStatusCode;
        default:
            return ErrorDomain::Other;
    }
}

Status status(QWebEngineLoadingInfo::LoadStatus s) {
    switch (s) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            return Status::Started;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            return Status::Stopped;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            return Status::Succeeded;
        default:
            return Status::Failed;
    }
}

// The engine's shared profile, its cookies and cache in the data folder. Chromium refuses to run
// as root with its sandbox on; the sandbox stays on for everyone else.
QWebEngineProfile* sharedProfile(const QString& storagePath) {
    static QWebEngineProfile* profile = [&storagePath] {
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        auto* p = QWebEngineProfile::defaultProfile();
        p->setPersistentStoragePath(storagePath);
        p->setCachePath(storagePath + QStringLiteral("/Cache"));
        p->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        return p;
    }();
    return profile;
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    std::function<bool(const QUrl&, Navigation, bool)> ask;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return ask ? ask(url, navigation(type), isMainFrame) : false;
    }
};

class EngineBackend : public Backend {
public:
    EngineBackend(QWidget* parent, const QString& storagePath, Callbacks callbacks) : callbacks_(std::move(callbacks)) {
        view_ = new QWebEngineView(parent);
        page_ = new Page(sharedProfile(storagePath), view_);
        page_->ask = [this](const QUrl& url, Navigation kind, bool mainFrame) {
            return callbacks_.navigationRequested ? callbacks_.navigationRequested(url, kind, mainFrame) : true;
        };
        view_->setPage(page_);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, page_, [this](const QWebEngineLoadingInfo& info) {
            if (callbacks_.loading)
                callbacks_.loading(status(info.status()), info.url(), domain(info.errorDomain()), info.errorCode(),
                                   info.errorString());
        });
    }
    ~EngineBackend() override {
        detach();
        if (view_) {
            page_->triggerAction(QWebEnginePage::Stop);
            delete view_.data();
        }
    }

    QWidget* widget() override { return view_; }
    void load(const QUrl& url) override { view_->setUrl(url); }
    void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void reload() override { page_->triggerAction(QWebEnginePage::Reload); }
    void back() override { page_->triggerAction(QWebEnginePage::Back); }
    void forward() override { page_->triggerAction(QWebEnginePage::Forward); }
    bool canGoBack() const override { return page_->action(QWebEnginePage::Back)->isEnabled(); }
    bool canGoForward() const override { return page_->action(QWebEnginePage::Forward)->isEnabled(); }
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        page_->runJavaScript(script, [done = std::move(done)](const QVariant& result) {
            if (done) done(result);
        });
    }
    double zoomFactor() const override { return view_->zoomFactor(); }
    void setZoomFactor(double factor) override { view_->setZoomFactor(factor); }
    void detach() override {
        callbacks_ = {};
        if (page_) page_->ask = {};
    }

private:
    Callbacks callbacks_;
    QPointer<QWebEngineView> view_;
    QPointer<Page> page_;
};

}  // namespace

extern "C" Q_DECL_EXPORT Backend* quorvel_create_web_engine_backend(QWidget* parent, const QString& storagePath,
                                                                    Callbacks callbacks) {
    return new EngineBackend(parent, storagePath, std::move(callbacks));
}
