#pragma once
// The article page: the article's web page under its title. The spinner is up from the load
// until the first finished or failed load (or until the page leaves the screen); a failed load
// shows "网络链接错误". The interface file "WebViewController" holds the web view and makes this
// page its delegate.

#include "SSViewController.h"
#include "UIKit.h"
#include "UIWebView.h"

class WebViewController : public SSViewController, public UIWebViewDelegate {
public:
    WebViewController() = default;
    // The page stops its load and leaves the web view without a delegate when it goes.
    ~WebViewController() override;

    void viewDidLoad() override;

    bool webViewShouldStartLoadWithRequestNavigationType(const Ref<UIWebView>& webView,
                                                         const Ref<NSURLRequest>& request,
                                                         UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(const Ref<UIWebView>& webView) override;
    void webViewDidFinishLoad(const Ref<UIWebView>& webView) override;
    void webViewDidFailLoadWithError(const Ref<UIWebView>& webView, const Ref<NSError>& error) override;

    Ref<UIWebView> webView() const { return webView_; }
    void setWebView(const Ref<UIWebView>& webView) { webView_ = webView; }
    // The article's address and title; read once, when the view loads.
    Ref<NSString> urlStr() const { return urlStr_; }
    void setUrlStr(const Ref<NSString>& urlStr) { urlStr_ = urlStr; }
    Ref<NSString> urlTitle() const { return urlTitle_; }
    void setUrlTitle(const Ref<NSString>& urlTitle) { urlTitle_ = urlTitle; }

    void outletsAndActions(UIOutletActionTable& table) override;

private:
    Ref<UIWebView> webView_;
    Ref<NSString> urlStr_;
    Ref<NSString> urlTitle_;
};
