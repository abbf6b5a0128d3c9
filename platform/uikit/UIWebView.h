#pragma once
// UIWebView on Qt WebEngine (Chromium). The engine is a module of its own
// (libquorvel_webengine.so, see UIWebViewEngine.h), loaded and started when the first web view
// is made: a program starts, and the home screen shows, without any of it. Where the module
// cannot be loaded, a message names the places tried and every load fails.
//
// The delegate hears of loads of the main frame as the platform reports them:
// - should-start before every navigation: the first load, tapped links, redirects, form
//   submissions, reloads, back and forward (answering NO cancels it);
// - did-start when a load begins, then did-finish or did-fail once for it;
// - a load interrupted by a newer one fails with NSURLErrorDomain NSURLErrorCancelled, before
//   the newer one starts;
// - an HTTP error status with a page (404, 500) is a finished load, as on the platform.
//
// Intended differences from the platform, marked here:
// - only http, https and about: addresses are loaded by loadRequest; any other scheme (file:,
//   javascript:, data:) and a request without a URL fail with NSURLErrorUnsupportedURL or
//   NSURLErrorBadURL, since addresses come from the content server;
// - the engine's own error pages are off: a failed load leaves what the view showed.
// A page's alert, confirm and prompt appear as the window's alert (titled with the page's host;
// "好", and "取消" for confirm and prompt); the page's script waits for the answer. A view that
// goes while one is up takes it away, answered "取消".
// Pages keep their cookies and cache in the data folder ("WebKit").

#include "NSError.h"
#include "NSURLRequest.h"
#include "UIAlertView.h"
#include "UIView.h"
#include "UIWebViewEngine.h"

#include <QUrl>

#include <memory>

class UIWebView;

enum UIWebViewNavigationType : NSInteger {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(const Ref<UIWebView>& /*webView*/,
                                                                 const Ref<NSURLRequest>& /*request*/,
                                                                 UIWebViewNavigationType /*navigationType*/) {
        return true;
    }
    virtual void webViewDidStartLoad(const Ref<UIWebView>& /*webView*/) {}
    virtual void webViewDidFinishLoad(const Ref<UIWebView>& /*webView*/) {}
    virtual void webViewDidFailLoadWithError(const Ref<UIWebView>& /*webView*/, const Ref<NSError>& /*error*/) {}
};

class UIWebView : public UIView {
public:
    UIWebView() : UIWebView(CGRectZero) {}
    explicit UIWebView(CGRect frame);
    ~UIWebView() override;

    void loadRequest(const Ref<NSURLRequest>& request);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // The request of the page shown or being loaded; nil before the first load.
    Ref<NSURLRequest> request() const { return request_; }
    // Runs a script in the page and hands its result as text to the block (on the main thread).
    void evaluateJavaScript(const Ref<NSString>& script, std::function<void(const Ref<NSString>& result)> done = {});

    bool scalesPageToFit() const { return scalesPageToFit_; }
    // Whether a page wider than the view is zoomed out to fit its width once it has loaded.
    void setScalesPageToFit(bool scales);

    // Not owned: a destroyed delegate hears nothing; nil stops every report.
    void setDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

    // Interface files: the web view's "delegate" connection.
    bool connectDelegate(const id& owner) override;
    void takeInterfaceFileProperties() override;

    // ---- platform hooks
    // The engine's view inside this one; nil when the engine could not be loaded.
    QWidget* engineWidget() const;
    // Whether the engine module has been loaded into this process.
    static bool hasStartedEngine();

private:
    bool shouldStart(const QUrl& url, UIWebViewNavigationType type);
    bool navigationRequested(const QUrl& url, UIWebViewEngine::Navigation kind, bool isMainFrame);
    void loadingChanged(UIWebViewEngine::Status status, const QUrl& url, UIWebViewEngine::ErrorDomain domain, int code,
                        const QString& text);
    void reportLater(NSInteger code, const QString& text, const QUrl& url);
    void loadStarted(const QUrl& url);
    void loadSucceeded();
    void loadFailed(const Ref<NSError>& error);
    void fitPageWidth();
    void showScriptDialog(UIWebViewEngine::Dialog kind, const QUrl& origin, const QString& message,
                          const QString& defaultText, UIWebViewEngine::DialogAnswer answer);

    std::unique_ptr<UIWebViewEngine::Backend> backend_;
    Ref<NSURLRequest> request_;
    std::weak_ptr<UIWebViewDelegate> delegate_;
    bool scalesPageToFit_ = false;
    bool loading_ = false;
    QUrl loadingURL_;
    QUrl refusedURL_;
    bool ignoringRefused_ = false;
    // The alerts of the page's script dialogs, while they are up or waiting, with their answers.
    std::vector<std::pair<Ref<UIAlertView>, std::shared_ptr<UIAlertViewDelegate>>> scriptDialogs_;
};
