// The web engine module (libquorvel_webengine.so): Qt WebEngine behind UIWebViewEngine::Backend.

#include "UIWebViewEngine.h"

#include <QEventLoop>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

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
        // The engine's view composes the page with Qt Quick. On its default (OpenGL) renderer the
        // first web view turns the phone window into an OpenGL window, which the window system
        // does by destroying and recreating it: the window goes black for a moment. The software
        // renderer draws into the window as the other widgets do. Asked for here, before the
        // engine starts, it costs the start of a program nothing; and the program need not ask
        // for shared OpenGL contexts before its application object, which started OpenGL on
        // every launch.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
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
    std::function<void(Dialog, const QUrl&, const QString&, const QString&, DialogAnswer)> showDialog;

    bool isInDialog() const { return !dialogs_.empty(); }
    // The backend goes while a dialog's handler still runs inside this page: the dialog is
    // refused, and view (this page's parent) is deleted once that handler has returned.
    void endDialogsAndRelease(QWidget* view) {
        release_ = view;
        for (const auto& d : dialogs_) d->finish(false, {});
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return ask ? ask(url, navigation(type), isMainFrame) : false;
    }
    void javaScriptAlert(const QUrl& origin, const QString& message) override {
        run(Dialog::Alert, origin, message, {}, nullptr);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
        return run(Dialog::Confirm, origin, message, {}, nullptr);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultText,
                          QString* result) override {
        return run(Dialog::Prompt, origin, message, defaultText, result);
    }

private:
    struct Running {
        QEventLoop loop;
        bool answered = false;
        bool accepted = false;
        QString text;
        void finish(bool ok, const QString& t) {
            if (answered) return;
            answered = true;
            accepted = ok;
            text = t;
            loop.quit();
        }
    };

    // The engine wants the answer before the handler returns, and the script stays paused until
    // then, as it does on the phone: the handler runs the event loop until the user has answered
    // the window's alert (alerts themselves never block).
    bool run(Dialog kind, const QUrl& origin, const QString& message, const QString& defaultText, QString* result) {
        if (!showDialog) return false;
        auto running = std::make_shared<Running>();
        dialogs_.push_back(running);
        std::weak_ptr<Running> weak = running;
        showDialog(kind, origin, message, defaultText, [weak](bool ok, const QString& text) {
            if (auto r = weak.lock()) r->finish(ok, text);
        });
        if (!running->answered) running->loop.exec();
        dialogs_.erase(std::find(dialogs_.begin(), dialogs_.end(), running));
        if (release_ && dialogs_.empty()) release_->deleteLater();
        if (running->accepted && result) *result = running->text;
        return running->accepted;
    }

    std::vector<std::shared_ptr<Running>> dialogs_;
    QPointer<QWidget> release_;
};

class EngineBackend : public Backend {
public:
    EngineBackend(QWidget* parent, const QString& storagePath, Callbacks callbacks) : callbacks_(std::move(callbacks)) {
        QWebEngineProfile* profile = sharedProfile(storagePath);
        view_ = new QWebEngineView(parent);
        page_ = new Page(profile, view_);
        page_->ask = [this](const QUrl& url, Navigation kind, bool mainFrame) {
            return callbacks_.navigationRequested ? callbacks_.navigationRequested(url, kind, mainFrame) : true;
        };
        page_->showDialog = [this](Dialog kind, const QUrl& origin, const QString& message, const QString& defaultText,
                                   DialogAnswer answer) {
            if (callbacks_.dialog)
                callbacks_.dialog(kind, origin, message, defaultText, std::move(answer));
            else
                answer(false, {});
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
        if (!view_) return;
        page_->triggerAction(QWebEnginePage::Stop);
        if (page_->isInDialog()) {
            // The page cannot go from under its own dialog handler: it leaves our parent now
            // (which is about to go) and is deleted once the handler has returned.
            view_->hide();
            view_->setParent(nullptr);
            page_->endDialogsAndRelease(view_);
            return;
        }
        delete view_.data();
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
        if (page_) {
            page_->ask = {};
            page_->showDialog = {};
        }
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
