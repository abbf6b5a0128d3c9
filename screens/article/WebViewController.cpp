#include "WebViewController.h"

#include "ProgressIndicator.h"

WebViewController::~WebViewController() {
    if (webView_) {
        webView_->setDelegate(nullptr);
        webView_->stopLoading();
    }
}

void WebViewController::outletsAndActions(UIOutletActionTable& table) {
    SSViewController::outletsAndActions(table);
    table.outlet("webView", webView_);
}

void WebViewController::viewDidLoad() {
    SSViewController::viewDidLoad();
    navigationItem()->setTitle(urlTitle_);
    webView_->setScalesPageToFit(true);
    // The address as the server gave it: nothing trimmed or escaped.
    webView_->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(urlStr_)));
    ProgressIndicator::show();
}

bool WebViewController::webViewShouldStartLoadWithRequestNavigationType(const Ref<UIWebView>&, const Ref<NSURLRequest>&,
                                                                        UIWebViewNavigationType) {
    return true;
}

void WebViewController::webViewDidStartLoad(const Ref<UIWebView>&) {}

void WebViewController::webViewDidFinishLoad(const Ref<UIWebView>&) { ProgressIndicator::dismiss(); }

void WebViewController::webViewDidFailLoadWithError(const Ref<UIWebView>&, const Ref<NSError>&) {
    ProgressIndicator::dismiss();
    auto alert = std::make_shared<UIAlertView>(NSStr(QStringLiteral("网络链接错误")), nullptr, nullptr,
                                               NSStr(QStringLiteral("取消")));
    alert->show();
}
