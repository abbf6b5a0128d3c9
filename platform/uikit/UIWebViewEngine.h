#pragma once
// Internal: the boundary between UIWebView and the web engine. The engine (Qt WebEngine and
// Chromium, about a hundred libraries) lives in a module of its own, libquorvel_webengine.so,
// which UIWebView loads when the first web view is made: programs start without it, and the
// home screen shows before any of it is loaded. Only Qt types cross this boundary.

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace UIWebViewEngine {

// The engine's navigation kinds (QWebEnginePage::NavigationType).
enum class Navigation { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };
// The engine's load reports (QWebEngineLoadingInfo).
enum class Status { Started, Stopped, Succeeded, Failed };
enum class ErrorDomain { None, Internal, Connection, Certificate, Http, Ftp, Dns, HttpStatusCode, Other };

// A page script's alert, confirm or prompt.
enum class Dialog { Alert, Confirm, Prompt };
// Called once with the user's answer: whether they accepted (OK) and, for a prompt, the text.
using DialogAnswer = std::function<void(bool accepted, const QString& text)>;

struct Callbacks {
    // Asked before each navigation; false refuses it.
    std::function<bool(const QUrl& url, Navigation kind, bool isMainFrame)> navigationRequested;
    std::function<void(Status status, const QUrl& url, ErrorDomain domain, int code, const QString& text)> loading;
    // Shows a script's dialog and returns at once; the answer may come at any later turn. The
    // script waits for it; a backend that goes first answers the dialog with a refusal itself.
    std::function<void(Dialog kind, const QUrl& origin, const QString& message, const QString& defaultText,
                       DialogAnswer answer)>
        dialog;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The engine's view, a child of the parent given at creation.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    virtual double zoomFactor() const = 0;
    virtual void setZoomFactor(double factor) = 0;
    // No callback is made after this.
    virtual void detach() = 0;
};

// What the module exports: a backend whose view is a child of parent, with its cookies and cache
// under storagePath.
using CreateFunction = Backend* (*)(QWidget* parent, const QString& storagePath, Callbacks callbacks);
inline constexpr const char* kCreateSymbol = "quorvel_create_web_engine_backend";

}  // namespace UIWebViewEngine
