#pragma once
// UIWebView on Qt WebEngine (Chromium). In its own library (quorvel_uikit_web), so only the
// programs that show web pages link the engine; the engine itself starts when the first web
// view is made, not at program start.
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
// Pages keep their cookies and cache in the data folder ("WebKit").

#include "NSError.h"
#include "NSURLRequest.h"
#include "UIView.h"

#include <QUrl>

#include <memory>

class UIWebView;
class QWebEngineLoadingInfo;
class QWebEngineView;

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
    QWebEngineView* webEngineView() const;
    // Whether any web view has been made in this process (the engine is running).
    static bool hasStartedEngine();

private:
    friend class UIWebViewPage;
    bool shouldStart(const QUrl& url, UIWebViewNavigationType type);
    bool navigationRequested(const QUrl& url, int engineType, bool isMainFrame);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void loadStarted(const QUrl& url);
    void loadSucceeded();
    void loadFailed(const Ref<NSError>& error);
    void fitPageWidth();

    Ref<NSURLRequest> request_;
    std::weak_ptr<UIWebViewDelegate> delegate_;
    bool scalesPageToFit_ = false;
    bool loading_ = false;
    QUrl loadingURL_;
    QUrl refusedURL_;
    bool ignoringRefused_ = false;
};
